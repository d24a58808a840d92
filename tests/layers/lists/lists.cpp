// An endpoint may use the other areas.
#include "groups/frame.hpp"
#include "lists/parse_upload.hpp"
