#pragma once
// The main window's layout in the app: the content layout behind the window's layout seam. It starts
// the root container, the root box and the two fixed boxes in the main visual, hands the window
// container's item to the interpretation (again after a restart) and recalculates on resizes.

#include <memory>

#include "host/main_layout.h"
#include "layout/content_layout.h"
#include "platform/main_queue.h"
#include "platform/views.h"

namespace tovi::app {

std::unique_ptr<host::MainLayout> makeContentMainLayout(platform::ViewSystem& views,
                                                        platform::MainQueue& mainQueue);

// The content layout inside a layout made by makeContentMainLayout; null for any other layout.
std::shared_ptr<layout::ContentLayout> contentLayoutOf(host::MainLayout& mainLayout);

}  // namespace tovi::app
