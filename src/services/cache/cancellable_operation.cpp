#include "services/cache/cancellable_operation.h"
