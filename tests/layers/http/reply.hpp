// An outward include the check must find.
#include "store/db.hpp"
