/*
 * What the quiz tests share.
 *
 * QuizFixture: a LanguageFixture holding a configuration document, with
 * answer counters of the test's own registered where the main window's
 * would be, over a sound player that only counts.  Pages come from
 * HandleQuizUrl as UTF-8.  bundledDocument() is the configuration
 * document that the build generates for the bundled Spanish data.
 *
 * PageForm reads the form of a page as the page widget will: the action,
 * the hidden fields, each radiobox and select with its options (values
 * and labels unescaped).  submitUrl builds the URL that the form routing
 * sends: the action, "?", and name=value for every field in byte order of
 * the names, each encoded with EncodeUrlComponent, joined by "&".
 *
 * MarkupTag and scanMarkup take a page apart into its tags, to check that
 * a page keeps its structure whatever values it carries.
 */
#ifndef SUPPORT_QUIZ_H
#define SUPPORT_QUIZ_H

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "answer_counters.h"
#include "quiz_state.h"
#include "support_language.h"

class CountingSoundPlayer : public SoundPlayer {
public:
  explicit CountingSoundPlayer(bool loads = true) : m_loads(loads) {}
  bool Load(const wxString& path) override {
    ++m_loadCalls;
    m_path = path;
    return m_loads;
  }
  void Play() override { ++m_plays; }

  int loadCalls() const { return m_loadCalls; }
  int plays() const { return m_plays; }
  const wxString& path() const { return m_path; }

private:
  bool m_loads;
  int m_loadCalls = 0;
  int m_plays = 0;
  wxString m_path;
};

class QuizFixture {
public:
  explicit QuizFixture(const std::string& json);
  ~QuizFixture();

  MRDAnswerCounters& counters() { return *m_counters; }
  const CountingSoundPlayer& player() const { return *m_player; }

  /* HandleQuizUrl of the URL, as UTF-8. */
  std::string page(const std::string& url) const;

private:
  LanguageFixture m_language;
  QuizState m_quiz;
  CountingSoundPlayer* m_player;
  std::unique_ptr<MRDAnswerCounters> m_counters;
};

/* A small Spanish document (the shape is in support_quiz.cpp). */
const char* quizDocument();

/* The generated spanish.json, read once. */
const std::string& bundledDocument();

std::string unescapeHtml(const std::string& text);

/* One tag of a page: its name ("/name" for a closing tag) and attributes,
 * and whether it read as well-formed markup. */
struct MarkupTag {
  std::string name;
  std::map<std::string, std::string> attributes;
  bool selfClosing = false;
  bool wellFormed = true;
};

/* The tags of the page, in order; the "<?xml ...?>" line is left out. */
std::vector<MarkupTag> scanMarkup(const std::string& page);

struct FormOption {
  std::string value;
  std::string label;
  bool selected = false;
};

struct FormChoice {
  std::string name;
  bool disabled = false;
  std::vector<FormOption> options;
};

struct PageForm {
  std::string action;
  std::map<std::string, std::string> hidden;
  std::vector<FormChoice> choices; /* radioboxes and selects, in page order */

  const FormChoice* choice(const std::string& name) const;
};

/* The page's only form; an empty action when it has none. */
PageForm readForm(const std::string& page);

/* The URL the form routing sends for these field values. */
std::string submitUrl(const std::string& action,
                      const std::map<std::string, std::string>& fields);

/* The fields as the page preset them: hidden values and the selected
 * option of every choice that has one. */
std::map<std::string, std::string> presetFields(const PageForm& form);

/* The value shown in the score table's badge of that label. */
std::string scoreBadge(const std::string& page, const std::string& label);

/* The number of times the text occurs in the page. */
size_t occurrences(const std::string& page, const std::string& text);

#endif
