// The fuzz build parses links without the desktop: a refused link is not
// told to anyone.
#include "app/deep_linking/app_deep_linking.h"

namespace softdesk {

void AppDeepLinking::refuseLink() {}

}  // namespace softdesk
