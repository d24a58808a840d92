#pragma once
// Whether another program holds a file open without sharing it: Windows
// lets a program open a file so that nobody else can, and SQLite then only
// says it cannot open the database. Never the case elsewhere.
#include <string>

namespace lw {

bool held_exclusively_elsewhere(const std::string& path);

}  // namespace lw
