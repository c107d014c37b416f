/*
 * Checks the list helpers that scripts rely on: splitting a list into chunks, set keys under which
 * equal plain values match, merging and deduplicating as sets, and a merge sort driven by a
 * script-style comparator. Inputs are built from JSON text with json(), and numbers() and ints()
 * convert between plain ints and script values. The sort tests pin down the comparator's meaning
 * (1 puts the first argument first) and stability. They also check that a random comparator still
 * gives back a permutation within a bound on comparisons.
 */
#include "library/list_algorithms.h"

#include <gtest/gtest.h>

#include <random>

#include "library/script_sort.h"

namespace tovi::library {
namespace {

using values::PlainData;
using values::Value;

PlainData json(const char* text) {
  return PlainData::parse(text);
}

TEST(Partition, ChunksOfTheWholePartOfCountOverItems) {
  const PlainData ten = json("[1,2,3,4,5,6,7,8,9,10]");
  // 10 / 3 is 3, so chunks of three and a final chunk holding the one item left over.
  EXPECT_EQ(partitionList(ten, 10 / 3).dump(), "[[1,2,3],[4,5,6],[7,8,9],[10]]");
  // A count of 0 gives one chunk with every item.
  EXPECT_EQ(partitionList(ten, 0).dump(), "[[1,2,3,4,5,6,7,8,9,10]]");
  EXPECT_EQ(partitionList(ten, 5).dump(), "[[1,2,3,4,5],[6,7,8,9,10]]");
  EXPECT_EQ(partitionList(json("[]"), 3).dump(), "[]");
  // An empty object yields an empty list just as an empty array does.
  EXPECT_EQ(partitionList(json("{}"), 3).dump(), "[]");
}

TEST(PlainSets, EqualPlainValuesCountOnce) {
  // Keys compare values, not JSON spelling: 1 and 1.0 match and true matches 1, but the text "1"
  // does not.
  EXPECT_EQ(plainDataKey(json("1")), plainDataKey(json("1.0")));
  EXPECT_EQ(plainDataKey(json("true")), plainDataKey(json("1")));
  EXPECT_NE(plainDataKey(json("\"1\"")), plainDataKey(json("1")));
  // Object keys match regardless of order, while array order still counts.
  EXPECT_EQ(plainDataKey(json(R"({"a":1,"b":[2]})")), plainDataKey(json(R"({"b":[2.0],"a":1})")));
  EXPECT_NE(plainDataKey(json("[1,2]")), plainDataKey(json("[2,1]")));
  // The first list's order is kept and its duplicate 2 dropped; then only new items of the second
  // are appended, with 2.0 counting as 2.
  EXPECT_EQ(mergeAsSet(json("[1,2,2,\"x\"]"), json("[2.0,3,\"x\",{\"k\":1}]")).dump(),
            R"([1,2,"x",3,{"k":1}])");
  // A first argument that is not a list contributes nothing.
  EXPECT_EQ(mergeAsSet(json("5"), json("[1]")).dump(), "[1]");
}

TEST(PlainSets, UniqueElementsSanitizeIgnoreAndDropEmpties) {
  const PlainData list = json(R"([{"a":1,"b":null},{"a":1,"b":""},"","x",{},"x",{"a":1,"b":"","t":9}])");
  // With nothing ignored, "" and {} are dropped, as is the second "x", and the objects with null
  // and "" for "b" leave one entry written {"a":1,"b":""}.
  EXPECT_EQ(uniqueElements(list, json("[]")).dump(), R"([{"a":1,"b":""},"x",{"a":1,"b":"","t":9}])");
  // Ignoring "t" and "b" makes all three objects {"a":1}, kept once.
  EXPECT_EQ(uniqueElements(list, json(R"(["t","b"])")).dump(), R"([{"a":1},"x"])");
  // Ignoring its only key empties the object, which is then dropped.
  EXPECT_EQ(uniqueElements(json(R"([{"t":1}])"), json(R"(["t"])")).dump(), "[]");
}

std::vector<Value> numbers(std::initializer_list<int> items) {
  std::vector<Value> values;
  for (int item : items) values.push_back(Value::integer(item));
  return values;
}

std::vector<int> ints(const std::vector<Value>& values) {
  std::vector<int> out;
  for (const Value& value : values) out.push_back(static_cast<int>(value.numberValue()));
  return out;
}

TEST(MergeSort, OneMeansTheFirstArgumentGoesFirst) {
  auto descending = [](const Value& a, const Value& b) -> long long {
    return a.numberValue() > b.numberValue() ? 1 : -1;
  };
  EXPECT_EQ(ints(mergeSortItems(numbers({3, 1, 4, 1, 5, 9, 2, 6}), descending)),
            (std::vector<int>{9, 6, 5, 4, 3, 2, 1, 1}));
  // Only 1 or 0: enough to sort.
  auto onlyOne = [](const Value& a, const Value& b) -> long long {
    return a.numberValue() < b.numberValue() ? 1 : 0;
  };
  EXPECT_EQ(ints(mergeSortItems(numbers({3, 1, 2}), onlyOne)), (std::vector<int>{1, 2, 3}));
  // Results other than -1, 0 and 1 keep pairs as they are: the order is unchanged.
  auto other = [](const Value&, const Value&) -> long long { return 5; };
  EXPECT_EQ(ints(mergeSortItems(numbers({3, 1, 2}), other)), (std::vector<int>{3, 1, 2}));
  EXPECT_TRUE(mergeSortItems({}, other).empty());
}

TEST(MergeSort, IsStable) {
  // Pairs (key, position); ordered by key only.
  std::vector<Value> items;
  // Each value is key * 1000 + position with key = i % 5, so i = 7 gives 2007; positions stay
  // below 1000, so a stable sort yields strictly increasing values.
  for (int i = 0; i < 100; ++i) items.push_back(Value::integer((i % 5) * 1000 + i));
  auto byKey = [](const Value& a, const Value& b) -> long long {
    const int ka = static_cast<int>(a.numberValue()) / 1000;
    const int kb = static_cast<int>(b.numberValue()) / 1000;
    return ka < kb ? 1 : (ka > kb ? -1 : 0);
  };
  const std::vector<int> sorted = ints(mergeSortItems(items, byKey));
  for (std::size_t i = 1; i < sorted.size(); ++i) EXPECT_LT(sorted[i - 1], sorted[i]);
}

TEST(MergeSort, SurvivesInconsistentComparators) {
  // A fixed seed keeps the comparator's answers, and so the test, reproducible.
  std::mt19937 random(7);
  std::vector<Value> items;
  for (int i = 0; i < 1000; ++i) items.push_back(Value::integer(i));
  std::size_t comparisons = 0;
  auto chaotic = [&](const Value&, const Value&) -> long long {
    ++comparisons;
    // Answers range from -2 to 2, so the sort meets meaningful and meaningless results with no
    // consistent order.
    return static_cast<long long>(random() % 5) - 2;
  };
  std::vector<int> sorted = ints(mergeSortItems(items, chaotic));
  std::sort(sorted.begin(), sorted.end());
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(sorted[static_cast<std::size_t>(i)], i);  // a permutation
  // 1000 * log2 1000 is about 9966, just under the bound of 10000.
  EXPECT_LE(comparisons, 1000u * 10u);                                               // n log2 n
}

}  // namespace
}  // namespace tovi::library
