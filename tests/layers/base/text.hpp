// An outward include the check must find.
#include <SQLiteCpp/Database.h>
