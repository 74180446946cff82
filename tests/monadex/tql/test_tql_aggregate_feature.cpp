/*
 * Aggregate functions accumulating objects one by one, against a model
 * that computes the same numbers over the same values in 64 bits (the sum
 * taken modulo 2^32), over random values that include both ends of the
 * 32-bit range.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "monadex/foundation/omf_value.h"
#include "monadex/omfdb/inst_object.h"
#include "monadex/tql/tql_aggregate_feature.h"

namespace {

struct Model {
  int32_t min = INT32_MAX;
  int32_t max = INT32_MIN;
  uint32_t sum = 0;
  int32_t count = 0;
};

/* MIN, MAX, SUM and COUNT(*) of the feature at index 1 (index 0 holds
 * another feature), written in that order: the chain's head is COUNT. */
std::unique_ptr<AggregateFeature> chainOfFour() {
  std::unique_ptr<AggregateFeature> head(new AggregateFeature(kAFMIN, new std::string("n")));
  for (eAggregateFunction function : {kAFMAX, kAFSUM}) {
    AggregateFeature* next = new AggregateFeature(function, new std::string("n"));
    next->setNext(head.release());
    head.reset(next);
  }
  AggregateFeature* count = new AggregateFeature(kAFCOUNT_ALL);
  count->setNext(head.release());
  head.reset(count);
  for (AggregateFeature* function = head.get(); function; function = function->getNext()) {
    function->setFeatureIndex(function->hasFeature() ? 1 : -1);
  }
  return head;
}

}  // namespace

TEST(AggregateFeature, AccumulatesLikeTheModel) {
  std::mt19937 random(20261212);
  const int32_t extremes[] = {INT32_MIN, INT32_MAX, -1, 0, 1};
  for (int round = 0; round < 50; ++round) {
    const int objects = static_cast<int>(random() % 40);
    std::unique_ptr<AggregateFeature> chain = chainOfFour();
    Model model;
    for (int i = 0; i < objects; ++i) {
      const int32_t value =
          random() % 4 == 0 ? extremes[random() % 5] : static_cast<int32_t>(random());
      OmfValue values[2] = {OmfValue(kEVInt, 7), OmfValue(kEVInt, value)};
      const InstObject object(i + 1, i + 1, i + 1, values, 2);
      chain->exec(nullptr, object);
      model.min = std::min(model.min, value);
      model.max = std::max(model.max, value);
      model.sum += static_cast<uint32_t>(value);
      ++model.count;
    }
    const AggregateFeature* count = chain.get();
    const AggregateFeature* sum = count->getNext();
    const AggregateFeature* max = sum->getNext();
    const AggregateFeature* min = max->getNext();
    EXPECT_EQ(count->getResult(), model.count);
    EXPECT_EQ(sum->getResult(), static_cast<int32_t>(model.sum));
    EXPECT_EQ(max->getResult(), model.max);
    EXPECT_EQ(min->getResult(), model.min);
    EXPECT_EQ(min->getNext(), nullptr);
  }
}

TEST(AggregateFeature, CountAndSumOfThreeObjects) {
  std::unique_ptr<AggregateFeature> chain = chainOfFour();
  for (int32_t value : {1, 2, -5}) {
    OmfValue values[2] = {OmfValue(kEVInt, 0), OmfValue(kEVInt, value)};
    chain->exec(nullptr, InstObject(1, 1, 1, values, 2));
  }
  EXPECT_EQ(chain->getResult(), 3);
  EXPECT_EQ(chain->getNext()->getResult(), -2);
}
