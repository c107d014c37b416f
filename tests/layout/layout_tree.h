#pragma once
// A headless layout tree for tests: a root on an 800 × 600 container, one parent box that fills it
// (a column unless its definition says otherwise) and the parent's children.

#include <memory>
#include <ostream>
#include <vector>

#include "layout/layout_box.h"
#include "platform/headless_views.h"

namespace tovi::platform {
inline void PrintTo(const Rect& r, std::ostream* out) {
  *out << "(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}
}  // namespace tovi::platform

namespace tovi::layout::testing {

struct LayoutTree {
  explicit LayoutTree(const PlainData& parentDefinition, const std::vector<PlainData>& childDefinitions,
                      platform::RunLoopMainQueue* queue = nullptr)
      : views(queue) {
    context = std::make_shared<LayoutContext>(views);
    container = views.makeBox();
    container->setFrame({0, 0, 800, 600});
    root = std::make_shared<RootLayoutBox>(context, container);
    parent = std::make_shared<LayoutBox>(context);
    PlainData definition = parentDefinition;
    if (!definition.contains("set_rectangle") && !definition.contains("set_width")) {
      definition["set_rectangle"] = {0, 0, 0, 0};
    }
    parent->setBox(definition);
    for (const PlainData& childDefinition : childDefinitions) {
      auto child = std::make_shared<LayoutBox>(context);
      child->isVideoView = childDefinition.value("video", 0) == 1;
      child->setBox(childDefinition);
      children.push_back(child);
    }
    root->addChildren({parent});
    parent->addChildren(children);
  }

  // Builds the views and lays them out once.
  void build() {
    container->addSubview(root->make());
    root->recalculateLayout();
  }

  platform::HeadlessViewSystem views;
  std::shared_ptr<LayoutContext> context;
  std::shared_ptr<platform::View> container;
  std::shared_ptr<RootLayoutBox> root;
  std::shared_ptr<LayoutBox> parent;
  std::vector<std::shared_ptr<LayoutBox>> children;
};

}  // namespace tovi::layout::testing
