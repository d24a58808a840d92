#pragma once
// The data folder is its user's alone: it holds the PIN's digest, the
// sessions, every group's join code and the copies of all of it.
#include <string>

namespace lw {

// On POSIX: from now on every file and folder this process creates is its
// user's alone (umask 077; SQLite gives a journal its database's mode, so
// journals follow the database file), the data folder is made 0700, and
// what already lies in it is tightened: folders 0700, files 0600, the
// backups folder and the copies included. Symbolic links are neither
// changed nor followed; an entry that cannot be changed (another owner's)
// is left as it is. On Windows nothing: the folder under LOCALAPPDATA is
// already the user's own.
void make_data_private(const std::string& data_dir);

// The umask the process had before make_data_private first set its own, for
// programs started on the user's behalf (the browser opener), which should
// make the user's files as the user would. POSIX only; 0 on Windows.
unsigned user_umask();

}  // namespace lw
