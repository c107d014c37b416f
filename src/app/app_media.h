#pragma once
// The app's "media": tabs playing through libvlc into GTK video views in the boxes of the window's
// content layout. Sets the options' layout (the content layout) and their adjustment of the globals,
// so every interpretation of the app, restarts included, has it.

#include "host/app_delegate.h"

namespace tovi::app {

void useContentLayoutWithMedia(host::AppOptions& options);

}  // namespace tovi::app
