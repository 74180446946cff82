/*
 * Reading a console's answers (fault_answers.h).
 */
#include "fault_answers.h"

#include <cstring>
#include <sstream>

#include "fault_sweep.h"

namespace {

/* What may be said of a failed allocation. */
const char* const kMemoryCauses[] = {"out of memory"};

/* What the library says of a failed system call (the errno's own text
 * is said by the engine's). */
const char* const kSystemCallCauses[] = {
    "disk I/O error",
    "database disk image is malformed",
    "database or disk is full",
    "unable to open database file",
    "attempt to write a readonly database",
    "database is locked",
};

/* A statement refused in a transaction already lost says that. */
const char* const kLossSaid[] = {
    "rolled the transaction back",
    "so the transaction was rolled back",
};

/* Texts that one statement's report says at most once. */
const char* const kSaidOnce[] = {
    "out of memory",
    "disk I/O error",
    "database or disk is full",
    "unable to open database file",
    "database disk image is malformed",
    "attempt to write a readonly database",
    "The library rolled the statement's writes back after that failure.",
    "The library rolled the transaction back after that failure",
    "The statement stopped half-way",
    "The statement's writes could not be committed",
};

/* Texts of the library that a report never says: the engine names a
 * savepoint or ends a transaction only while the library holds it. */
const char* const kNeverSaid[] = {
    "no such savepoint",
    "no transaction is active",
};

const std::string kDashes(44, '-');

/* What the program says when an allocation failed between statements and
 * stopped the text: which statement ran, what was not run, and what
 * became of a transaction of the caller's it left open.  Each stands on a
 * line of its own, after its statement's report or result (cut short). */
const char kRanUnanswered[] =
    "The statement was run, but its answer could not be written in full";
const char kNotStarted[] = "The statement was not run, nor the rest of the text";
const char kNotCut[] = "The rest of the text was not run";
const char kRolledBack[] = "The transaction begun with BEGIN TRANSACTION was rolled back";
const char kStillOpen[] = "The transaction begun with BEGIN TRANSACTION is still open";
const char* const kStopSentences[] = {kRanUnanswered, kNotStarted, kNotCut, kRolledBack,
                                      kStillOpen};

/* The notice of a WITH INDEX feature's index left out while its statement
 * stored the rest: a success, said on the error stream. */
const char kIndexNoticeHead[] = "OmfDB::createFeatureIndex: The index ";
const char kIndexNoticeTail[] = " could not be made";

/* The notice of a COMMIT that stored its writes but could not let go of
 * the lock: a success, said on the error stream. */
const char kLockKeptNotice[] =
    "SQLite3OmfConnection: The writes were committed, but the lock on the database file could "
    "not be let go";

bool startsWith(const std::string& line, const char* head) {
  return line.compare(0, std::strlen(head), head) == 0;
}

const char* stopSentence(const std::string& line) {
  for (const char* sentence : kStopSentences) {
    if (startsWith(line, sentence)) {
      return sentence;
    }
  }
  return nullptr;
}

bool startsEvent(const std::string& line) {
  return startsWith(line, "ERROR: ") || startsWith(line, "+-") || startsWith(line, " //") ||
         stopSentence(line) != nullptr || startsWith(line, kIndexNoticeHead) ||
         startsWith(line, kLockKeptNotice);
}

/* A statement's text as a report shows it and as the kind has it: its
 * words, without the GO that ends it or a key (which reports mask). */
std::string core(const std::string& text) {
  std::istringstream words(text.substr(0, text.find(" WITH KEY")));
  std::string result;
  for (std::string word; words >> word;) {
    result += (result.empty() ? "" : " ") + word;
  }
  if (result.size() >= 3 && result.compare(result.size() - 3, 3, " GO") == 0) {
    result.resize(result.size() - 3);
  }
  return result;
}

bool printsResult(const std::string& statement) {
  return !startsWith(statement, "CREATE OBJECT TYPE") &&
         !startsWith(statement, "CREATE DATABASE") && !startsWith(statement, "USE DATABASE");
}

bool saysAny(const std::string& text, const char* const* begin, const char* const* end) {
  for (const char* const* part = begin; part != end; ++part) {
    if (text.find(*part) != std::string::npos) {
      return true;
    }
  }
  return false;
}

/* One thing said: a result, an error report naming statement `statement`
 * (-1: none of the kind's), or one of the stop sentences. */
struct Event {
  bool report;
  int statement;
  std::string text;
  std::string row;
  const char* stop;
  /* A table whose writing was cut short. */
  bool cut;
};

/* A transaction step refused says its cause, as a report, before its
 * table answers "false": the table is the step's own. */
bool isStepAnswer(const std::string& statement, const Event& event) {
  const bool step = startsWith(statement, "BEGIN TRANSACTION") ||
                    startsWith(statement, "COMMIT TRANSACTION") ||
                    startsWith(statement, "ABORT TRANSACTION");
  return step && event.row == "false" && event.text.find("| transaction_") != std::string::npos;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) {
    lines.push_back(line);
  }
  return lines;
}

/* The statement a report names: its text between the report's two lines
 * of dashes. */
int namedStatement(const std::vector<std::string>& lines, size_t from, size_t to,
                   const std::vector<std::string>& statements) {
  std::string text;
  size_t at = from;
  while (at < to && lines[at] != kDashes) {
    ++at;
  }
  for (++at; at < to && lines[at] != kDashes; ++at) {
    text += lines[at] + " ";
  }
  for (size_t i = 0; i < statements.size(); ++i) {
    if (core(statements[i]) == core(text)) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

/* A report starts on a line of its own even after a result cut short
 * mid-line. */
std::string reportsOnLinesOfTheirOwn(const std::string& said) {
  std::string text = said;
  std::vector<const char*> heads = {
      "ERROR: Compile error while executing query:",
      "ERROR: Database error while executing query:", kIndexNoticeHead, kLockKeptNotice};
  heads.insert(heads.end(), std::begin(kStopSentences), std::end(kStopSentences));
  for (const char* head : heads) {
    for (size_t at = text.find(head); at != std::string::npos; at = text.find(head, at + 1)) {
      /* A sentence further on in one of them follows two spaces. */
      const bool within = at >= 2 && text.compare(at - 2, 2, "  ") == 0;
      if (at > 0 && text[at - 1] != '\n' && !within) {
        text.insert(at, "\n");
        ++at;
      }
    }
  }
  return text;
}

/* The index a notice names as left out. */
std::string indexOfNotice(const std::string& line) {
  const size_t from = std::strlen(kIndexNoticeHead);
  return line.substr(from, line.find(kIndexNoticeTail) - from);
}

/* A table: its header between two lines, its rows up to the last, or up
 * to a stop sentence when its writing was cut short. */
size_t tableEnd(const std::vector<std::string>& lines, size_t i, std::string& row, bool& cut) {
  size_t end = i + 1;
  for (int header = 0; header < 2 && end < lines.size() && stopSentence(lines[end]) == nullptr;
       ++header) {
    ++end;
  }
  if (end < lines.size() && !startsWith(lines[end], "+-") &&
      stopSentence(lines[end]) == nullptr) {
    row = lines[end].substr(0, lines[end].find_last_not_of(" |") + 1);
    row.erase(0, row.find_first_not_of("| "));
  }
  while (end < lines.size() && !startsWith(lines[end], "+-") &&
         stopSentence(lines[end]) == nullptr) {
    ++end;
  }
  cut = end == lines.size() || stopSentence(lines[end]) != nullptr;
  return cut ? end : end + 1;
}

std::vector<Event> eventsOf(const std::string& said,
                            const std::vector<std::string>& statements, std::string& unnamed,
                            std::vector<std::string>& indexesLeftOut, int& locksKept) {
  const std::vector<std::string> lines = linesOf(reportsOnLinesOfTheirOwn(said));
  std::vector<Event> events;
  size_t i = 0;
  while (i < lines.size()) {
    const std::string& line = lines[i];
    size_t end = i + 1;
    Event event{false, -1, "", "", stopSentence(line), false};
    if (startsWith(line, kIndexNoticeHead)) {
      indexesLeftOut.push_back(indexOfNotice(line));
      ++i;
      continue;
    }
    if (startsWith(line, kLockKeptNotice)) {
      ++locksKept;
      ++i;
      continue;
    }
    if (startsWith(line, "+-")) {
      end = tableEnd(lines, i, event.row, event.cut);
    } else if (event.stop != nullptr) {
      end = i + 1;
    } else if (startsEvent(line)) {
      while (end < lines.size() && !startsEvent(lines[end])) {
        ++end;
      }
      event.report = startsWith(line, "ERROR: ");
      event.statement = event.report ? namedStatement(lines, i, end, statements) : -1;
    } else {
      if (line.find_first_not_of(' ') != std::string::npos) {
        unnamed += line + "\n";
      }
      ++i;
      continue;
    }
    for (size_t k = i; k < end; ++k) {
      event.text += lines[k] + "\n";
    }
    events.push_back(event);
    i = end;
  }
  return events;
}

}  // namespace

size_t occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

/*
 * Each statement takes, in turn, the result it prints and the report that
 * names it (a result cut short by its failure comes before the report; no
 * result follows it, but a transaction step's "false" after its cause); a
 * report that names an earlier statement is read as
 * that statement's failure.  Statements after the last with an answer failed
 * when a report naming none of them was said, and else ran unremarked.
 */
Answers::Answers(const std::string& said, const std::vector<std::string>& statements)
    : m_statements(statements), m_answers(statements.size()) {
  const std::vector<Event> events =
      eventsOf(said, statements, m_unnamed, m_indexesLeftOut, m_locksKept);
  size_t e = 0;
  int lastAnswered = -1;
  for (size_t i = 0; i < statements.size(); ++i) {
    bool result = false;
    bool resultCut = false;
    while (e < events.size()) {
      const Event& event = events[e];
      if (event.stop == kRanUnanswered) {
        /* After a whole table, the next statement ran and none of its
         * answer was written. */
        const size_t ran = i + (result && !resultCut && i + 1 < statements.size() ? 1 : 0);
        stoppedAt(ran);
        lastAnswered = static_cast<int>(ran);
        ++e;
        continue;
      }
      if (event.stop != nullptr && event.stop != kNotStarted && event.stop != kNotCut) {
        m_transactionRolledBack = m_transactionRolledBack || event.stop == kRolledBack;
        m_transactionStillOpen = m_transactionStillOpen || event.stop == kStillOpen;
        ++e;
        continue;
      }
      if ((event.report || event.stop != nullptr) && event.statement < 0) {
        m_unnamed += event.text;
        ++e;
        continue;
      }
      if (event.report && event.statement <= static_cast<int>(i)) {
        m_answers[event.statement].failed = true;
        m_answers[event.statement].report += event.text;
      } else if (!event.report && !result &&
                 (!m_answers[i].failed || isStepAnswer(statements[i], event)) &&
                 printsResult(statements[i])) {
        result = true;
        resultCut = event.cut;
        m_answers[i].row = event.row;
      } else {
        break;
      }
      lastAnswered = static_cast<int>(i);
      ++e;
    }
  }
  for (; e < events.size(); ++e) {
    m_transactionRolledBack = m_transactionRolledBack || events[e].stop == kRolledBack;
    m_transactionStillOpen = m_transactionStillOpen || events[e].stop == kStillOpen;
    if (events[e].stop != kRolledBack && events[e].stop != kStillOpen) {
      m_unnamed += events[e].text;
    }
  }
  if (!m_unnamed.empty()) {
    for (size_t i = static_cast<size_t>(lastAnswered + 1); i < statements.size(); ++i) {
      m_answers[i].failed = true;
    }
  }
}

/* The statement the loop stood at ran (its answer, if any, cut short);
 * none after it did. */
void Answers::stoppedAt(size_t i) {
  m_stoppedAfterRunning = true;
  m_answers[i].answerCut = !m_answers[i].failed;
  for (size_t k = i + 1; k < m_answers.size(); ++k) {
    m_answers[k].failed = true;
  }
}

/* A transaction statement whose answer was cut before its row ran as it
 * would have: what became of the transaction is said after it. */
bool Answers::answeredTrue(size_t i) const {
  const StatementAnswer& answer = m_answers[i];
  return !answer.failed && (answer.row == "true" || (answer.answerCut && answer.row.empty()));
}

bool Answers::isTransaction() const {
  return m_statements.size() > 1 && startsWith(m_statements[0], "BEGIN TRANSACTION");
}

bool Answers::began() const { return isTransaction() && answeredTrue(0); }

/* A transaction statement that answered false did nothing. */
unsigned Answers::storedMask() const {
  unsigned mask = 0;
  for (size_t i = 0; i < m_answers.size(); ++i) {
    if (!m_answers[i].failed && m_answers[i].row != "false") {
      mask |= 1u << i;
    }
  }
  if (!began()) {
    return mask;
  }
  const bool committed = answeredTrue(m_answers.size() - 1) &&
                         startsWith(m_statements.back(), "COMMIT") && !m_transactionRolledBack;
  return committed ? mask : 0;
}

bool Answers::transactionLeftToAbort() const {
  return m_transactionStillOpen ||
         (began() && (m_answers.back().failed || m_answers.back().row == "false"));
}

bool Answers::anyFailed() const {
  for (const StatementAnswer& answer : m_answers) {
    if (answer.failed) {
      return true;
    }
  }
  return !m_unnamed.empty() || m_stoppedAfterRunning;
}

/* A statement refused as wrong (its type not made) after an earlier one
 * failed is refused for that failure, which said its cause: it need not
 * say it again.  A transaction statement that answered false (none begun,
 * none to end) says why, unless an earlier one failed. */
std::string Answers::faultsOfCauses(const FaultColumn* column, bool fired) const {
  /* A text of the sweep's commits once: the lock is let go once. */
  std::string faults = m_locksKept > 1 ? "said twice: the lock could not be let go\n" : "";
  bool earlierFailed = false;
  for (size_t i = 0; i < m_answers.size(); ++i) {
    const std::string& report = m_answers[i].report;
    const std::string which = "statement " + std::to_string(i + 1) + ": ";
    for (const char* text : kSaidOnce) {
      if (occurrences(report, text) > 1) {
        faults += which + "said twice: " + text + "\n";
      }
    }
    for (const char* text : kNeverSaid) {
      if (occurrences(report, text) > 0) {
        faults += which + "said: " + text + "\n";
      }
    }
    const bool refusedAfter =
        earlierFailed && startsWith(report, "ERROR: Compile error while executing query:");
    if (m_answers[i].row == "false" && report.empty() && column != nullptr && fired &&
        !earlierFailed) {
      faults += which + "answered false, no cause said\n";
    }
    earlierFailed = earlierFailed || m_answers[i].failed || m_answers[i].row == "false";
    if (!m_answers[i].failed || report.empty() || column == nullptr || !fired ||
        refusedAfter) {
      continue;
    }
    bool causeSaid = saysAny(report, std::begin(kLossSaid), std::end(kLossSaid));
    if (column->kind == kFaultSystemCall) {
      causeSaid =
          causeSaid ||
          saysAny(report, std::begin(kSystemCallCauses), std::end(kSystemCallCauses)) ||
          report.find(std::strerror(column->error)) != std::string::npos;
    } else {
      causeSaid =
          causeSaid || saysAny(report, std::begin(kMemoryCauses), std::end(kMemoryCauses));
    }
    if (!causeSaid) {
      faults += which + "no cause said\n";
    }
  }
  return faults;
}
