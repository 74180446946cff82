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

bool startsWith(const std::string& line, const char* head) {
  return line.compare(0, std::strlen(head), head) == 0;
}

bool startsEvent(const std::string& line) {
  return startsWith(line, "ERROR: ") || startsWith(line, "+-") || startsWith(line, " //");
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

size_t occurrences(const std::string& text, const char* part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

bool saysAny(const std::string& text, const char* const* begin, const char* const* end) {
  for (const char* const* part = begin; part != end; ++part) {
    if (text.find(*part) != std::string::npos) {
      return true;
    }
  }
  return false;
}

/* One thing said: a result, or an error report naming statement
 * `statement` (-1: none of the kind's). */
struct Event {
  bool report;
  int statement;
  std::string text;
  std::string row;
};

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
  for (const char* head : {"ERROR: Compile error while executing query:",
                           "ERROR: Database error while executing query:"}) {
    for (size_t at = text.find(head); at != std::string::npos;
         at = text.find(head, at + 1)) {
      if (at > 0 && text[at - 1] != '\n') {
        text.insert(at, "\n");
        ++at;
      }
    }
  }
  return text;
}

std::vector<Event> eventsOf(const std::string& said, const std::vector<std::string>& statements,
                            std::string& unnamed) {
  const std::vector<std::string> lines = linesOf(reportsOnLinesOfTheirOwn(said));
  std::vector<Event> events;
  size_t i = 0;
  while (i < lines.size()) {
    const std::string& line = lines[i];
    size_t end = i + 1;
    Event event{false, -1, "", ""};
    if (startsWith(line, "+-")) {
      /* A table: its header between two lines, its rows up to the last. */
      end = std::min(lines.size(), i + 3);
      if (end < lines.size() && !startsWith(lines[end], "+-")) {
        event.row = lines[end].substr(0, lines[end].find_last_not_of(" |") + 1);
        event.row.erase(0, event.row.find_first_not_of("| "));
      }
      while (end < lines.size() && !startsWith(lines[end], "+-")) {
        ++end;
      }
      end = std::min(lines.size(), end + 1);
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

/*
 * Each statement takes, in turn, the result it prints and the report that
 * names it (a result cut short by its failure comes before the report; no
 * result follows it); a report that names an earlier statement is read as
 * that statement's failure.  Statements after the last with an answer failed
 * when a report naming none of them was said, and else ran unremarked.
 */
Answers::Answers(const std::string& said, const std::vector<std::string>& statements)
    : m_statements(statements), m_answers(statements.size()) {
  const std::vector<Event> events = eventsOf(said, statements, m_unnamed);
  size_t e = 0;
  int lastAnswered = -1;
  for (size_t i = 0; i < statements.size(); ++i) {
    bool result = false;
    while (e < events.size()) {
      const Event& event = events[e];
      if (event.report && event.statement < 0) {
        m_unnamed += event.text;
        ++e;
        continue;
      }
      if (event.report && event.statement <= static_cast<int>(i)) {
        m_answers[event.statement].failed = true;
        m_answers[event.statement].report += event.text;
      } else if (!event.report && !result && !m_answers[i].failed &&
                 printsResult(statements[i])) {
        result = true;
        m_answers[i].row = event.row;
      } else {
        break;
      }
      lastAnswered = static_cast<int>(i);
      ++e;
    }
  }
  for (; e < events.size(); ++e) {
    m_unnamed += events[e].text;
  }
  if (!m_unnamed.empty()) {
    for (size_t i = static_cast<size_t>(lastAnswered + 1); i < statements.size(); ++i) {
      m_answers[i].failed = true;
    }
  }
}

bool Answers::isTransaction() const {
  return m_statements.size() > 1 && startsWith(m_statements[0], "BEGIN TRANSACTION");
}

bool Answers::began() const {
  return isTransaction() && !m_answers[0].failed && m_answers[0].row == "true";
}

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
  const StatementAnswer& end = m_answers.back();
  const bool committed =
      !end.failed && end.row == "true" && startsWith(m_statements.back(), "COMMIT");
  return committed ? mask : 0;
}

bool Answers::transactionLeftToAbort() const {
  return began() && (m_answers.back().failed || m_answers.back().row == "false");
}

bool Answers::anyFailed() const {
  for (const StatementAnswer& answer : m_answers) {
    if (answer.failed) {
      return true;
    }
  }
  return !m_unnamed.empty();
}

/* A statement refused as wrong (its type not made) after an earlier one
 * failed is refused for that failure, which said its cause: it need not
 * say it again.  A transaction statement that answered false (none begun,
 * none to end) says why, unless an earlier one failed. */
std::string Answers::faultsOfCauses(const FaultColumn* column, bool fired) const {
  std::string faults;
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
    if (!m_answers[i].failed || report.empty() || column == nullptr || !fired || refusedAfter) {
      continue;
    }
    bool causeSaid = saysAny(report, std::begin(kLossSaid), std::end(kLossSaid));
    if (column->kind == kFaultSystemCall) {
      causeSaid = causeSaid ||
                  saysAny(report, std::begin(kSystemCallCauses), std::end(kSystemCallCauses)) ||
                  report.find(std::strerror(column->error)) != std::string::npos;
    } else {
      causeSaid = causeSaid || saysAny(report, std::begin(kMemoryCauses), std::end(kMemoryCauses));
    }
    if (!causeSaid) {
      faults += which + "no cause said\n";
    }
  }
  return faults;
}
