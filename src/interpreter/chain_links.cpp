/*
 * Looks up the five chain label ids once from the documents, so each test is a single comparison.
 * `endsInCall` follows the continuation links of a chain to the link where it stops.
 */
#include "interpreter/chain_links.h"

namespace tovi::interpreter {

ChainLinks::ChainLinks(const documents::Documents& documents)
    : chain_start_(documents.label("ValueDereference")),
      read_access_(documents.label("ValueDereferenceContinueSub")),
      store_access_(documents.label("ValueDereferenceContinueSubReference")),
      call_(documents.label("FollowingObjectFunctionCall")),
      continuation_(documents.label("ValueDereferenceContinue")) {}

bool ChainLinks::endsInCall(const frontend::ParseNode* link) const {
  // A continuation link holds its access, then optionally the next link.
  while (link != nullptr && link->label == continuation_) {
    const frontend::VariableReferences operands = link->variableReferences();
    // Example: for `->a->f()` the walk passes the `->a` continuation and stops on the call link. A
    // continuation with no second operand ends the walk with false.
    link = operands.size() > 1 ? operands[1].sub_parse_object : nullptr;
  }
  return link != nullptr && link->label == call_;
}

}  // namespace tovi::interpreter
