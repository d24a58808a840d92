// An endpoint may use the areas below it.
#include "groups/frame.hpp"
#include "lists/parse_upload.hpp"
