#include "library/object_edits.h"

#include "values/recursive_lock.h"

namespace tovi::library {

using values::Value;

void replaceListItems(values::PHPScriptObject& object, const std::vector<Value>& items) {
  values::Locked hold(object.containerLock());
  for (std::size_t count = object.itemCount(); count > 0; --count) (void)object.scriptArrayShift();
  for (const Value& item : items) object.scriptArrayPush(item);
}

void reverseKeyOrder(values::PHPScriptObject& object) {
  values::Locked hold(object.containerLock());
  const std::vector<Value> keys = object.keysSnapshot();
  std::vector<Value> members;
  members.reserve(keys.size());
  for (const Value& key : keys) members.push_back(object.rawMember(key));
  // Deleting a key drops it from key order and its member; both come back in the opposite order.
  for (const Value& key : keys) object.deleteProperty(key);
  for (std::size_t i = keys.size(); i-- > 0;) {
    object.addDictionaryKeysItem(keys[i]);
    if (!members[i].isNothing()) object.setDictionaryValue(keys[i], members[i]);
  }
}

}  // namespace tovi::library
