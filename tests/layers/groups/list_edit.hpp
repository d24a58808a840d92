// An area may use the ones below it, not a later one.
#include "access/admin.hpp"
#include "lists/parse_upload.hpp"
