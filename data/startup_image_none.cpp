// No start-up image: every Initialize computes and writes its sets. The
// image's generator is built with this, and so are builds that cannot run it.
#include "data/startup_image.h"

namespace tristim::data {

const StartupImage kStartupImage = {nullptr, nullptr, 0, nullptr, 0};

}  // namespace tristim::data
