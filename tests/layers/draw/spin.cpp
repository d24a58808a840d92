// Areas of one layer do not include each other.
#include "groups/frame.hpp"
#include "lists/list_code.hpp"
