/*
 * The statement result.
 */
#include "monadex/tql/tql_result.h"

#include "monadex/foundation/monadex_exception.h"
#include "monadex/foundation/omf_output.h"
#include "monadex/query/tql_execution_environment.h"

// Names this file in the exception that print throws for an output kind it does not handle.
const char SOURCE[] = "tql_result";

// Starts with no sheaf and no flat sheaf but with both delete flags set, so the two delegating
// constructors below only assign a pointer and the destructor then frees it.
TQLResult::TQLResult()
    : m_pSheaf(nullptr),
      m_pFlatSheaf(nullptr),
      m_bDeleteSheaf(true),
      m_bDeleteFlatSheaf(true) {}

TQLResult::TQLResult(Sheaf* sheaf, TQLExecEnv* env) : TQLResult() {
  m_pSheaf = sheaf;
  // Moves the object block copies out of the environment and into the sheaf, so they live as long
  // as this result; sheaf and env are both dereferenced, so neither may be null.
  m_pSheaf->setObjectBlockCopies(env->takeObjectBlockCopies());
}

TQLResult::TQLResult(FlatSheaf* flat_sheaf, TQLExecEnv* env) : TQLResult() {
  m_pFlatSheaf = flat_sheaf;
  // Same hand-over as the sheaf constructor, into the flat sheaf.
  m_pFlatSheaf->setObjectBlockCopies(env->takeObjectBlockCopies());
}

// Each pointer is deleted only while its flag is set; deleting a null pointer does nothing, so an
// empty result is destroyed without harm.
TQLResult::~TQLResult() {
  if (m_bDeleteSheaf) {
    delete m_pSheaf;
  }
  if (m_bDeleteFlatSheaf) {
    delete m_pFlatSheaf;
  }
}

/* Without a sheaf there is no flat sheaf either; one held before is
 * deleted, not dropped. */
bool TQLResult::flatten(const FlatSheafObjectTypes& object_types) {
  if (m_pSheaf == nullptr) {
    if (m_bDeleteFlatSheaf) {
      delete m_pFlatSheaf;
    }
    m_pFlatSheaf = nullptr;
    return false;
  }
  // The sheaf is kept; the flat sheaf is built from it, and a null return from flattenSheaf leaves
  // no flat sheaf and yields false.
  m_pFlatSheaf = flattenSheaf(object_types, m_pSheaf);
  return m_pFlatSheaf != nullptr;
}

/* The form of what the result holds: its sheaf, its flat sheaf or, with
 * neither, its table. */
template <typename SheafPrint, typename FlatSheafPrint, typename TablePrint>
static void printHeld(const TQLResult& result, OmfOutput* out, SheafPrint sheaf_print,
                      FlatSheafPrint flat_sheaf_print, TablePrint table_print) {
  // Taking member-function pointers lets one order of preference serve every format: the sheaf is
  // printed when both are held, and the table is printed only when neither is.
  if (result.getSheaf()) {
    (result.getSheaf()->*sheaf_print)(out);
  } else if (result.getFlatSheaf()) {
    (result.getFlatSheaf()->*flat_sheaf_print)(out);
  } else {
    (result.*table_print)(*out);
  }
}

void TQLResult::print(OmfOutput* out) const {
  // The compact JSON and XML kinds reach the same printers as their full forms; any kind not
  // listed throws a MonadexException tagged with SOURCE.
  switch (out->getOutputKind()) {
    case kOKConsole:
      printHeld(*this, out, &Sheaf::printConsole, &FlatSheaf::printConsole,
                &Table::printConsole);
      break;
    case kOKJSON:
    case kOKCompactJSON:
      printHeld(*this, out, &Sheaf::printJSON, &FlatSheaf::printJSON, &Table::printJSON);
      break;
    case kOKXML:
    case kOKCompactXML:
      printHeld(*this, out, &Sheaf::printXML, &FlatSheaf::printXML, &Table::printXML);
      break;
    default:
      MONADEX_THROW(MonadexException, SOURCE, "Unknown eOutputKind");
  }
}

// Uses no state of the result, only the output: a fixed DTD for tql_results, where each tql_result
// has a required status, optional progress, error and warning, and at most one of table, sheaf or
// flatsheaf.
void TQLResult::printDTD(OmfOutput* out) {
  static const char* const kLines[] = {
      "  <!ELEMENT tql_results (tql_result)* >",
      ("  <!ELEMENT tql_result ((tql_progress)?, status, (error)?, (warning)?, "
       "(table|sheaf|flatsheaf)?) >"),
      "  <!ELEMENT tql_progress (#PCDATA)* >",
      "  <!ELEMENT status EMPTY >",
      "  <!ELEMENT error (error_source, error_stage, ",
      "                   error_message_db, error_message_compiler) >",
      "  <!ELEMENT error_source EMPTY >",
      "  <!ELEMENT error_stage EMPTY >",
      "  <!ELEMENT error_message_db (#PCDATA)* >",
      "  <!ELEMENT error_message_compiler (#PCDATA)* >",
      "  <!ELEMENT warning (#PCDATA)* >",
      "  <!ATTLIST tql_results >",
      "  <!ATTLIST tql_result  >",
      "  <!ATTLIST status ",
      "                success (true|false) #REQUIRED >",
      "  <!ATTLIST error >",
      "  <!ATTLIST error_source ",
      "                source  (compiler|db) #REQUIRED >",
      "  <!ATTLIST error_stage  ",
      "                stage   (none|parse|weed|symbol|type|monads|exec) #REQUIRED >",
      "  <!ATTLIST error_message_db >",
      "  <!ATTLIST error_message_compiler >",
      "  <!ATTLIST warning >",
  };
  // Each entry is written as a line of its own, with a newline after it.
  for (const char* line : kLines) {
    out->out(line);
    out->newline();
  }
}
