// A pure parser reaching into an area: the check must find it.
#include "groups/list_edit.hpp"
#include "base/list_item.hpp"
