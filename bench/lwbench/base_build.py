"""Building an earlier commit's server beside the work tree, so one run can
show before and after on the same machine at the same time."""
import os
import subprocess


def resolve(repo, rev):
    return subprocess.run(["git", "-C", repo, "rev-parse", "--verify", f"{rev}^{{commit}}"],
                          capture_output=True, text=True, check=True).stdout.strip()


def build(repo, rev, jobs):
    """The ladlewheel binary of commit `rev`, built once into
    build-bench-base/<commit>/ and reused. It serves the work tree's
    static/ (a link), so both servers send the same page."""
    commit = resolve(repo, rev)
    root = os.path.join(repo, "build-bench-base", commit[:12])
    src, out = os.path.join(root, "src"), os.path.join(root, "build")
    binary = os.path.join(out, "ladlewheel")
    if os.path.exists(binary):
        return binary, commit
    if not os.path.isdir(src):
        os.makedirs(src + ".part", exist_ok=True)
        archive = subprocess.Popen(["git", "-C", repo, "archive", commit], stdout=subprocess.PIPE)
        subprocess.run(["tar", "-x", "-C", src + ".part"], stdin=archive.stdout, check=True)
        archive.stdout.close()
        if archive.wait() != 0:
            raise SystemExit(f"git archive {commit} failed")
        static = os.path.join(src + ".part", "static")
        subprocess.run(["rm", "-rf", static], check=True)
        os.symlink(os.path.join(os.path.abspath(repo), "static"), static)
        os.rename(src + ".part", src)
    print(f"building the server of {commit[:12]} in {root} ...", flush=True)
    subprocess.run(["cmake", "-S", src, "-B", out, "-DCMAKE_BUILD_TYPE=RelWithDebInfo"],
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", out, "-j", str(jobs), "--target", "ladlewheel"],
                   check=True, stdout=subprocess.DEVNULL)
    return binary, commit
