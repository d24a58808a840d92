# The X tools the window tests use, each call bounded in time. An X client
# can wait for ever on a reply that never comes (xdotool search did so for
# minutes while a wine message box went away, under load), and a check that
# hangs says nothing: bounded, the call fails and the waiting loop around it
# tries again or ends with its own message. Sourced, not run.
lw_x_bound=${LW_X_SECONDS:-15}
for lw_x_tool in xdotool xwininfo xprop import; do
  eval "$lw_x_tool() { timeout -k 2 \"\$lw_x_bound\" $(type -P "$lw_x_tool" || echo "$lw_x_tool") \"\$@\"; }"
done
unset lw_x_tool
# A Python helper that talks to X (tests/launcher/xhelper.py, icon.py), bounded alike.
x_python() { timeout -k 2 "$lw_x_bound" python3 "$@"; }
