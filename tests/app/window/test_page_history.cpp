/*
 * The page history: visits, steps back and forward, and a new visit after
 * a step back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "page_history.h"

namespace {

typedef std::vector<std::string> Urls;

TEST(PageHistory, StartsEmptyWithNowhereToGo) {
  PageHistory history;
  EXPECT_EQ(history.GetIndex(), -1);
  EXPECT_FALSE(history.CanGoBack());
  EXPECT_FALSE(history.CanGoForward());
  std::string url = "untouched";
  EXPECT_FALSE(history.Back(url));
  EXPECT_FALSE(history.Forward(url));
  EXPECT_EQ(url, "untouched");
  history.Push("home:");
  EXPECT_EQ(history.GetIndex(), 0);
  EXPECT_FALSE(history.CanGoBack());
  EXPECT_FALSE(history.CanGoForward());
}

/* Each step is a visit ("+url"), "<" (back) or ">" (forward); after it,
 * the entries, the index, and what back and forward allow. */
struct Step {
  const char* action;
  Urls entries;
  int index;
  bool back;
  bool forward;
  const char* movedTo;
};

TEST(PageHistory, Sequences) {
  const std::vector<Step> steps = {
      {"+home:", {"home:"}, 0, false, false, ""},
      {"+quiz://spanish/choose/", {"home:", "quiz://spanish/choose/"}, 1, true, false, ""},
      {"<", {"home:", "quiz://spanish/choose/"}, 0, false, true, "home:"},
      {"<", {"home:", "quiz://spanish/choose/"}, 0, false, true, ""},
      {">", {"home:", "quiz://spanish/choose/"}, 1, true, false, "quiz://spanish/choose/"},
      {">", {"home:", "quiz://spanish/choose/"}, 1, true, false, ""},
      {"<", {"home:", "quiz://spanish/choose/"}, 0, false, true, "home:"},
      /* A new visit from there cuts the entry after the current one. */
      {"+statistics://", {"home:", "statistics://"}, 1, true, false, ""},
      /* The same URL twice is two entries. */
      {"+home:", {"home:", "statistics://", "home:"}, 2, true, false, ""},
      {"+home:", {"home:", "statistics://", "home:", "home:"}, 3, true, false, ""},
      {"<", {"home:", "statistics://", "home:", "home:"}, 2, true, true, "home:"},
      {"<", {"home:", "statistics://", "home:", "home:"}, 1, true, true, "statistics://"},
      {"+quiz://x/y", {"home:", "statistics://", "quiz://x/y"}, 2, true, false, ""},
  };
  PageHistory history;
  for (size_t i = 0; i < steps.size(); ++i) {
    const Step& step = steps[i];
    const std::string action = step.action;
    std::string url;
    bool moved = false;
    if (action[0] == '+') {
      history.Push(action.substr(1));
    } else if (action == "<") {
      moved = history.Back(url);
    } else {
      moved = history.Forward(url);
    }
    EXPECT_EQ(history.GetEntries(), step.entries) << "step " << i;
    EXPECT_EQ(history.GetIndex(), step.index) << "step " << i;
    EXPECT_EQ(history.CanGoBack(), step.back) << "step " << i;
    EXPECT_EQ(history.CanGoForward(), step.forward) << "step " << i;
    EXPECT_EQ(moved ? url : "", step.movedTo) << "step " << i;
  }
}

TEST(PageHistory, EachEntryKeepsItsRun) {
  PageHistory history;
  EXPECT_EQ(history.GetRun(), 0);
  history.Push("home:");
  EXPECT_EQ(history.GetRun(), 0);
  history.Push("quiz://spanish/question?question_limit=all", 1);
  history.Push("quiz://spanish/answer?a"); /* goes on in the current run */
  EXPECT_EQ(history.GetRun(), 1);
  history.Push("quiz://spanish/question?question_limit=all", 2);
  std::string url;
  ASSERT_TRUE(history.Back(url));
  EXPECT_EQ(history.GetRun(), 1);
  ASSERT_TRUE(history.Back(url));
  ASSERT_TRUE(history.Back(url));
  EXPECT_EQ(history.GetRun(), 0);
  ASSERT_TRUE(history.Forward(url));
  EXPECT_EQ(history.GetRun(), 1);
  /* A new visit cuts the later entries and their runs. */
  history.Push("quiz://spanish/question?question_limit=all", 3);
  EXPECT_EQ(history.GetEntries().size(), 3u);
  EXPECT_EQ(history.GetRun(), 3);
  ASSERT_TRUE(history.Back(url));
  EXPECT_EQ(history.GetRun(), 1);
  ASSERT_TRUE(history.Forward(url));
  EXPECT_EQ(history.GetRun(), 3);
}

}  // namespace
