// host/ may include everything.
#include "draw/draw.hpp"
#include <SQLiteCpp/Database.h>
