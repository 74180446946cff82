/*
 * The grammar of TQL, for the lemon parser generator.
 *
 * One statement followed by GO is one parse: the splitter cuts the text
 * after every GO and the driver feeds the parser the tokens of one
 * statement, then the end of the text.  The action of the top rule hands
 * the statement to the execution environment.
 *
 * Values on the stack belong to the stack: a token until an action takes
 * it (an action that keeps a token's string takes the string and deletes
 * the token), a nonterminal's value until an action moves it into what it
 * builds.  A keyword or a punctuation mark may come as a token that the
 * scanner shares between parses (Token::shared), which no action takes and
 * no destructor deletes.  Whatever is popped without an action (after a syntax error, on
 * a stack overflow, when the parser is freed) is deleted by the
 * destructors below, so a failed parse leaks nothing.
 *
 * The grammar declares no error symbol: a syntax error is reported once
 * (three tokens must be shifted before another is), the offending token is
 * deleted, and at the end of the text the parse fails.  The end of the text
 * comes with the driver's last token, which the driver deletes.
 */

%name tqlParse
%token_prefix TQL_
%token_type {Token*}
%extra_argument {TQLExecEnv* env}
%start_symbol statement_go

/* The stack holds this many entries, the bottom one included. */
%stack_size TQL_PARSER_STACK_DEPTH

/* The terminals in the order of their codes, 1 to 130; the unknown
 * character, which no rule accepts, comes last. */
%token GO CREATE DATABASE IDENTIFIER STRING_LITERAL INITIALIZE USE WITH KEY
       USING ENCODING DROP VACUUM ANALYZE INDEXES ON OBJECT
       OPEN_SQUARE_BRACKET CLOSE_SQUARE_BRACKET TYPE TYPES BEGIN TRANSACTION
       COMMIT ABORT MULTIPLE RANGE OBJECTS SINGLE MONAD HAVING UNIQUE FIRST
       MONADS AND LAST WITHOUT COLON SEMICOLON LIST OF INTEGER STRING ASCII
       ID_D SET INDEX IF NOT EXISTS FROM OPEN_BRACKET INTEGER_LITERAL
       CLOSE_BRACKET DEFAULT COMPUTED UPDATE REMOVE ADD INSERT DELETE GET
       CALCULATION UNION DIFFERENCE INTERSECT SELECT SETS ALL REPLACE COMMA
       EQUALS OPEN_BRACE CLOSE_BRACE ENUMERATION ENUM DASH NIL SEGMENT IN
       FOCUS MAX MAX_M FEATURE RETURNING FULL SHEAF FLAT WHERE AT AGGREGATE
       FEATURES MIN SUM COUNT STAR ENUMERATIONS CONSTANTS MIN_M BECOMES ID_DS
       BY QUIT EXCLAMATION OR NOTEXIST NOTEXISTS AS MARKS NORETRIEVE RETRIEVE
       PART_OF STARTS_IN OVERLAP UNIVERSE SUBSTRATE LESS_THAN GREATER_THAN
       UNEQUAL LESS_THAN_OR_EQUAL GREATER_THAN_OR_EQUAL TILDE NOT_TILDE HAS
       DOT UNORDEREDGROUP GAP_WITH_OPT GAP DOT_DOT BETWEEN UNKNOWN_CHARACTER.

%include {
#include "monadex/query/tql_execution_environment.h"
#include "monadex/tql/tql_parser.h"
#include "monadex/tql/tql_statement.h"
#include "tql_database_statements.h"
#include "tql_quit_statement.h"
#include "monadex/foundation/token.h"

/* Database, schema and segment statements, and the shared pieces. */
#include "monadex/foundation/string_list.h"
#include "monadex/query/tql_monad_set_element.h"
#include "monadex/tql/tql_expression.h"
#include "monadex/tql/tql_feature_declarations.h"
#include "monadex/tql/tql_types.h"
#include "tql_grammar_values.h"
#include "tql_object_type_statements.h"
#include "tql_segment_statements.h"

using namespace tql;
}

/* The end of the text is named by the driver's last token ("<<EOF>>", or
 * the NUL byte that ended the text early). */
%syntax_error {
  (void)yymajor;
  tqlSyntaxError(env, TOKEN);
}
%parse_failure { env->setSyntaxError(true); }
%stack_overflow { tqlStackOverflow(env); }

/* Destructors need nothing of the environment.  A shared token of fixed
 * text is not deleted. */
%token_destructor {
  (void)env;
  deleteToken($$);
}

%type statement {Statement*}
%destructor statement { delete $$; }
%type begin_transaction_statement {Statement*}
%destructor begin_transaction_statement { delete $$; }
%type commit_transaction_statement {Statement*}
%destructor commit_transaction_statement { delete $$; }
%type abort_transaction_statement {Statement*}
%destructor abort_transaction_statement { delete $$; }
%type quit_statement {Statement*}
%destructor quit_statement { delete $$; }

/*
 * The top rule and the statements.
 */

statement_go ::= statement(S) GO. { Statement::handOver(env, S); }

statement(A) ::= quit_statement(S). { A = S; }
statement(A) ::= begin_transaction_statement(S). { A = S; }
statement(A) ::= commit_transaction_statement(S). { A = S; }
statement(A) ::= abort_transaction_statement(S). { A = S; }

/*
 * Transactions.
 */

begin_transaction_statement(A) ::= BEGIN TRANSACTION. {
  A = new BeginTransactionStatement(env);
}
commit_transaction_statement(A) ::= COMMIT TRANSACTION. {
  A = new CommitTransactionStatement(env);
}
abort_transaction_statement(A) ::= ABORT TRANSACTION. {
  A = new AbortTransactionStatement(env);
}

/*
 * QUIT.
 */

quit_statement(A) ::= QUIT. { A = new QuitStatement(env); }

/*
 * ===================================================================
 * Databases, indices, object types and segments, with the pieces the
 * other statements share: names, monad-set literals, value expressions,
 * integers and lists.
 * ===================================================================
 */

%type create_database_statement {Statement*}
%destructor create_database_statement { delete $$; }
%type initialize_database_statement {Statement*}
%destructor initialize_database_statement { delete $$; }
%type use_statement {Statement*}
%destructor use_statement { delete $$; }
%type drop_database_statement {Statement*}
%destructor drop_database_statement { delete $$; }
%type vacuum_database_statement {Statement*}
%destructor vacuum_database_statement { delete $$; }
%type create_indexes_statement {Statement*}
%destructor create_indexes_statement { delete $$; }
%type drop_indexes_statement {Statement*}
%destructor drop_indexes_statement { delete $$; }
%type create_object_type_statement {Statement*}
%destructor create_object_type_statement { delete $$; }
%type update_object_type_statement {Statement*}
%destructor update_object_type_statement { delete $$; }
%type drop_object_type_statement {Statement*}
%destructor drop_object_type_statement { delete $$; }
%type create_segment_statement {Statement*}
%destructor create_segment_statement { delete $$; }

/* Names, and the texts of empty rules, are tokens. */
%type database_name {Token*}
%destructor database_name { delete $$; }
%type opt_with_key {Token*}
%destructor opt_with_key { delete $$; }
%type opt_with_encoding {Token*}
%destructor opt_with_encoding { delete $$; }
%type index_target {Token*}
%destructor index_target { delete $$; }
%type object_type_name {Token*}
%destructor object_type_name { delete $$; }
%type object_type_name_or_all {Token*}
%destructor object_type_name_or_all { delete $$; }
%type feature_name {Token*}
%destructor feature_name { delete $$; }
%type segment_name {Token*}
%destructor segment_name { delete $$; }

/* Flags and numbers hold nothing to delete. */
%type opt_analyze {bool}
%type opt_if_not_exists {bool}
%type opt_with_index {bool}
%type opt_from_set {bool}
%type opt_computed {bool}
%type opt_range_type {eObjectRangeType}
%type opt_monad_uniqueness {eMonadUniquenessType}
%type signed_integer {int32_t}

%type opt_feature_declarations {FeatureDeclaration*}
%destructor opt_feature_declarations { delete $$; }
%type feature_declarations {FeatureDeclaration*}
%destructor feature_declarations { delete $$; }
%type feature_declaration {FeatureDeclaration*}
%destructor feature_declaration { delete $$; }
%type feature_updates {FeatureUpdate*}
%destructor feature_updates { delete $$; }
%type feature_update {FeatureUpdate*}
%destructor feature_update { delete $$; }
%type feature_type {TQLType*}
%destructor feature_type { delete $$; }
%type list_element_type {TQLType*}
%destructor list_element_type { delete $$; }
%type opt_default {Expression*}
%destructor opt_default { delete $$; }
%type expression {Expression*}
%destructor expression { delete $$; }

/* A literal's elements are deleted as a chain whether or not its head is
 * marked yet. */
%type segment_range {TQLMonadSetElement*}
%destructor segment_range { TQLMonadSetElement::deleteChain($$); }
%type monad_set {TQLMonadSetElement*}
%destructor monad_set { TQLMonadSetElement::deleteChain($$); }
%type monad_set_elements {TQLMonadSetElement*}
%destructor monad_set_elements { TQLMonadSetElement::deleteChain($$); }
%type monad_set_element {TQLMonadSetElement*}
%destructor monad_set_element { TQLMonadSetElement::deleteChain($$); }
%type integer_list {ParserListNode<int32_t>*}
%destructor integer_list { delete $$; }
%type identifier_list {ParserListNode<std::string>*}
%destructor identifier_list { delete $$; }

statement(A) ::= create_database_statement(S). { A = S; }
statement(A) ::= initialize_database_statement(S). { A = S; }
statement(A) ::= use_statement(S). { A = S; }
statement(A) ::= drop_database_statement(S). { A = S; }
statement(A) ::= vacuum_database_statement(S). { A = S; }
statement(A) ::= create_object_type_statement(S). { A = S; }
statement(A) ::= update_object_type_statement(S). { A = S; }
statement(A) ::= drop_object_type_statement(S). { A = S; }
statement(A) ::= create_segment_statement(S). { A = S; }
statement(A) ::= create_indexes_statement(S). { A = S; }
statement(A) ::= drop_indexes_statement(S). { A = S; }

/*
 * Databases and indices.
 */

create_database_statement(A) ::= CREATE DATABASE database_name(N) opt_with_key(K)
                                 opt_with_encoding(E). {
  A = new CreateDatabaseStatement(env, takeTokenString(N), takeTokenString(K), takeTokenString(E));
}
database_name(A) ::= IDENTIFIER(T). { A = T; }
database_name(A) ::= STRING_LITERAL(T). { A = T; }
initialize_database_statement(A) ::= INITIALIZE DATABASE database_name(N) opt_with_key(K). {
  A = new InitializeDatabaseStatement(env, takeTokenString(N), takeTokenString(K));
}
use_statement(A) ::= USE opt_database database_name(N) opt_with_key(K). {
  A = new UseStatement(env, takeTokenString(N), takeTokenString(K));
}
opt_with_key(A) ::= WITH KEY STRING_LITERAL(T). { A = T; }
opt_with_key(A) ::= . { A = newTokenWithString(""); }
opt_with_encoding(A) ::= USING ENCODING STRING_LITERAL(T). { A = T; }
opt_with_encoding(A) ::= . { A = newTokenWithString(""); }
opt_database ::= DATABASE.
opt_database ::= .
drop_database_statement(A) ::= DROP DATABASE database_name(N). {
  A = new DropDatabaseStatement(env, takeTokenString(N));
}
vacuum_database_statement(A) ::= VACUUM opt_database opt_analyze(Y). {
  A = new VacuumDatabaseStatement(env, Y);
}
opt_analyze(A) ::= . { A = false; }
opt_analyze(A) ::= ANALYZE. { A = true; }

create_indexes_statement(A) ::= CREATE INDEXES index_target(T). {
  std::unique_ptr<std::string> name(takeTokenString(T));
  A = new CreateIndexesStatement(env, *name);
}
drop_indexes_statement(A) ::= DROP INDEXES index_target(T). {
  std::unique_ptr<std::string> name(takeTokenString(T));
  A = new DropIndexesStatement(env, *name);
}
index_target(A) ::= ON OBJECT type_or_types OPEN_SQUARE_BRACKET object_type_name_or_all(N)
                    CLOSE_SQUARE_BRACKET. {
  A = N;
}
type_or_types ::= TYPE.
type_or_types ::= TYPES.
object_type_name_or_all(A) ::= object_type_name(N). { A = N; }
object_type_name_or_all(A) ::= ALL. { A = newTokenWithString("all"); }

/*
 * Object types.
 */

create_object_type_statement(A) ::= CREATE opt_object TYPE opt_if_not_exists(E)
                                    opt_range_type(R) opt_monad_uniqueness(U)
                                    OPEN_SQUARE_BRACKET object_type_name(N)
                                    opt_feature_declarations(D) CLOSE_SQUARE_BRACKET. {
  A = new CreateObjectTypeStatement(env, takeTokenString(N), R, U, D, E);
}
opt_range_type(A) ::= . { A = kORTMultipleRange; }
opt_range_type(A) ::= WITH MULTIPLE RANGE OBJECTS. { A = kORTMultipleRange; }
opt_range_type(A) ::= WITH SINGLE RANGE OBJECTS. { A = kORTSingleRange; }
opt_range_type(A) ::= WITH SINGLE MONAD OBJECTS. { A = kORTSingleMonad; }
opt_monad_uniqueness(A) ::= . { A = kMUTWithoutUniqueMonads; }
opt_monad_uniqueness(A) ::= HAVING UNIQUE FIRST MONADS. { A = kMUTUniqueFirstMonads; }
opt_monad_uniqueness(A) ::= HAVING UNIQUE FIRST AND LAST MONADS. {
  A = kMUTUniqueFirstAndLastMonads;
}
opt_monad_uniqueness(A) ::= WITHOUT UNIQUE MONADS. { A = kMUTWithoutUniqueMonads; }
opt_object ::= OBJECT.
opt_object ::= .
object_type_name(A) ::= IDENTIFIER(T). { A = T; }
opt_feature_declarations(A) ::= feature_declarations(L). { A = L; }
opt_feature_declarations(A) ::= . { A = nullptr; }
feature_declarations(A) ::= feature_declaration(D). { A = D; }
feature_declarations(A) ::= feature_declarations(L) feature_declaration(D). {
  D->setNext(L);
  A = D;
}
feature_declaration(A) ::= feature_name(N) COLON feature_type(T) opt_default(D)
                           opt_computed(C) SEMICOLON. {
  A = new FeatureDeclaration(takeTokenString(N), T, D, C, nullptr);
}
feature_declaration(A) ::= feature_name(N) COLON LIST OF list_element_type(T) SEMICOLON. {
  A = new FeatureDeclaration(takeTokenString(N), T, new Expression(), false, nullptr);
}
feature_type(A) ::= INTEGER opt_with_index(I). { A = new TQLType(kInteger, I); }
feature_type(A) ::= STRING opt_string_length opt_from_set(F) opt_with_index(I). {
  A = new TQLType(kString, F, I);
}
feature_type(A) ::= ASCII opt_string_length opt_from_set(F) opt_with_index(I). {
  A = new TQLType(kASCII, F, I);
}
feature_type(A) ::= ID_D opt_with_index(I). { A = new TQLType(kID_D, I); }
feature_type(A) ::= IDENTIFIER(E) opt_with_index(I). { A = new TQLType(takeTokenString(E), false, I); }
feature_type(A) ::= SET OF MONADS. { A = new TQLType(kORTMultipleRange); }
feature_type(A) ::= SINGLE MONAD SET OF MONADS. { A = new TQLType(kORTSingleMonad); }
feature_type(A) ::= SINGLE RANGE SET OF MONADS. { A = new TQLType(kORTSingleRange); }
feature_type(A) ::= MULTIPLE RANGE SET OF MONADS. { A = new TQLType(kORTMultipleRange); }
list_element_type(A) ::= INTEGER. { A = new TQLType(kListOfInteger); }
list_element_type(A) ::= ID_D. { A = new TQLType(kListOfID_D); }
list_element_type(A) ::= IDENTIFIER(E). { A = new TQLType(takeTokenString(E), true, false); }
opt_with_index(A) ::= WITH INDEX. { A = true; }
opt_with_index(A) ::= WITHOUT INDEX. { A = false; }
opt_with_index(A) ::= . { A = false; }
opt_if_not_exists(A) ::= IF NOT EXISTS. { A = true; }
opt_if_not_exists(A) ::= . { A = false; }
opt_from_set(A) ::= FROM SET. { A = true; }
opt_from_set(A) ::= . { A = false; }
/* The length is read and dropped. */
opt_string_length ::= .
opt_string_length ::= OPEN_BRACKET INTEGER_LITERAL CLOSE_BRACKET.
opt_default(A) ::= DEFAULT expression(X). { A = X; }
opt_default(A) ::= . { A = nullptr; }
opt_computed(A) ::= COMPUTED. { A = true; }
opt_computed(A) ::= . { A = false; }

update_object_type_statement(A) ::= UPDATE opt_object TYPE OPEN_SQUARE_BRACKET
                                    object_type_name(N) feature_updates(U)
                                    CLOSE_SQUARE_BRACKET. {
  A = new UpdateObjectTypeStatement(env, takeTokenString(N), U);
}
feature_updates(A) ::= feature_update(U). { A = U; }
feature_updates(A) ::= feature_updates(L) feature_update(U). {
  U->setNext(L);
  A = U;
}
feature_update(A) ::= opt_add feature_declaration(D). { A = new FeatureUpdate(D, nullptr); }
feature_update(A) ::= REMOVE feature_name(N) SEMICOLON. {
  A = new FeatureUpdate(takeTokenString(N), nullptr);
}
opt_add ::= ADD.
opt_add ::= .

drop_object_type_statement(A) ::= DROP opt_object TYPE OPEN_SQUARE_BRACKET object_type_name(N)
                                  CLOSE_SQUARE_BRACKET. {
  A = new DropObjectTypeStatement(env, takeTokenString(N));
}

/*
 * Segments.
 */

create_segment_statement(A) ::= CREATE SEGMENT segment_name(N) RANGE EQUALS segment_range(R). {
  A = new CreateSegmentStatement(env, takeTokenString(N), R);
}
segment_name(A) ::= IDENTIFIER(T). { A = T; }
segment_range(A) ::= INTEGER_LITERAL(F) DASH INTEGER_LITERAL(L). {
  const int32_t first = takeTokenInteger(F);
  A = new TQLMonadSetElement(first, takeTokenInteger(L), nullptr, true);
}

/*
 * Shared pieces: monad-set literals, names, values, integers and lists.
 * Lists are built by prepending: a chain's first element is the one
 * written last.
 */

monad_set(A) ::= OPEN_BRACE monad_set_elements(E) CLOSE_BRACE. {
  E->setIsHead(true);
  A = E;
}
monad_set_elements(A) ::= monad_set_element(E). { A = E; }
monad_set_elements(A) ::= monad_set_elements(L) COMMA monad_set_element(E). {
  E->setNext(L);
  A = E;
}
monad_set_element(A) ::= INTEGER_LITERAL(M). {
  A = new TQLMonadSetElement(takeTokenInteger(M), nullptr, false);
}
monad_set_element(A) ::= INTEGER_LITERAL(F) DASH INTEGER_LITERAL(L). {
  const int32_t first = takeTokenInteger(F);
  A = new TQLMonadSetElement(first, takeTokenInteger(L), nullptr, false);
}
monad_set_element(A) ::= INTEGER_LITERAL(F) DASH. {
  A = new TQLMonadSetElement(takeTokenInteger(F), MAX_MONAD, nullptr, false);
}
feature_name(A) ::= IDENTIFIER(T). { A = T; }
feature_name(A) ::= MONADS. { A = newTokenWithString("monads"); }

expression(A) ::= signed_integer(N). { A = new Expression(N); }
expression(A) ::= STRING_LITERAL(T). { A = new Expression(takeTokenString(T), kExprString); }
expression(A) ::= IDENTIFIER(T). { A = new Expression(takeTokenString(T), kExprIdentifier); }
expression(A) ::= monad_set(M). { A = new Expression(M); }
expression(A) ::= OPEN_BRACKET CLOSE_BRACKET. { A = new Expression(); }
expression(A) ::= OPEN_BRACKET integer_list(L) CLOSE_BRACKET. {
  std::unique_ptr<ParserListNode<int32_t>> chain(L);
  A = new Expression(new IntegerList(chain.get()));
}
expression(A) ::= OPEN_BRACKET identifier_list(L) CLOSE_BRACKET. {
  std::unique_ptr<ParserListNode<std::string>> chain(L);
  A = new Expression(new StringList(chain.get()), kExprListOfIdentifier);
}
signed_integer(A) ::= INTEGER_LITERAL(T). { A = takeTokenInteger(T); }
signed_integer(A) ::= DASH INTEGER_LITERAL(T). { A = negated(takeTokenInteger(T)); }
signed_integer(A) ::= NIL. { A = 0; }
integer_list(A) ::= signed_integer(N). { A = new ParserListNode<int32_t>(N, nullptr); }
integer_list(A) ::= integer_list(L) COMMA signed_integer(N). {
  A = new ParserListNode<int32_t>(N, L);
}
identifier_list(A) ::= IDENTIFIER(T). {
  std::unique_ptr<std::string> name(takeTokenString(T));
  A = new ParserListNode<std::string>(*name, nullptr);
}
identifier_list(A) ::= identifier_list(L) COMMA IDENTIFIER(T). {
  std::unique_ptr<std::string> name(takeTokenString(T));
  A = new ParserListNode<std::string>(*name, L);
}

/*
 * ====================================================================
 * Objects: CREATE OBJECT FROM MONADS and FROM ID_DS, CREATE OBJECTS,
 * UPDATE OBJECTS and DELETE OBJECTS, with the pieces they share with the
 * monad-set statements (monads_spec, id_ds_spec, object_or_objects).
 *
 * Assignments, id_d lists and the object specs of CREATE OBJECTS are
 * chains built by prepending: the head is the one written last.
 * ====================================================================
 */

%include {
#include "monadex/tql/tql_object_specs.h"
#include "tql_object_statements.h"
#include "tql_object_update_statements.h"
}

%type create_object_from_monads_statement {Statement*}
%destructor create_object_from_monads_statement { delete $$; }
%type create_object_from_id_ds_statement {Statement*}
%destructor create_object_from_id_ds_statement { delete $$; }
%type create_objects_statement {Statement*}
%destructor create_objects_statement { delete $$; }
%type monads_spec {TQLMonadSetElement*}
%destructor monads_spec { TQLMonadSetElement::deleteChain($$); }
%type opt_with_id_d {id_d_t}
%type id_d_value {id_d_t}
%type object_spec {ObjectSpec*}
%destructor object_spec { delete $$; }
%type opt_feature_assignments {FeatureAssignment*}
%destructor opt_feature_assignments { delete $$; }
%type feature_assignments {FeatureAssignment*}
%destructor feature_assignments { delete $$; }
%type feature_assignment {FeatureAssignment*}
%destructor feature_assignment { delete $$; }
%type id_ds_spec {ID_D*}
%destructor id_ds_spec { delete $$; }
%type id_d_list {ID_D*}
%destructor id_d_list { delete $$; }
%type id_d_element {ID_D*}
%destructor id_d_element { delete $$; }
/* A chain of object specs is deleted from its head along earlier. */
%type object_creations {ObjectSpecNoOT*}
%destructor object_creations { ObjectSpecNoOT::deleteChain($$); }
%type object_creation {ObjectSpecNoOT*}
%destructor object_creation { ObjectSpecNoOT::deleteChain($$); }

statement(A) ::= create_object_from_monads_statement(S). { A = S; }
statement(A) ::= create_object_from_id_ds_statement(S). { A = S; }
statement(A) ::= create_objects_statement(S). { A = S; }

create_object_from_monads_statement(A) ::= CREATE OBJECT FROM monads_spec(M) opt_with_id_d(I)
                                           object_spec(O). {
  A = new CreateObjectFromMonadsStatement(env, M, I, O);
}
monads_spec(A) ::= MONADS EQUALS monad_set(S). {
  S->setIsHead(true);
  A = S;
}
opt_with_id_d(A) ::= WITH ID_D EQUALS id_d_value(I). { A = I; }
opt_with_id_d(A) ::= . { A = NIL; }
id_d_value(A) ::= INTEGER_LITERAL(T). { A = takeTokenInteger(T); }
id_d_value(A) ::= NIL. { A = NIL; }
object_spec(A) ::= OPEN_SQUARE_BRACKET object_type_name(N) opt_feature_assignments(F)
                   CLOSE_SQUARE_BRACKET. {
  A = new ObjectSpec(takeTokenString(N), F);
}
opt_feature_assignments(A) ::= feature_assignments(F). { A = F; }
opt_feature_assignments(A) ::= . { A = nullptr; }
feature_assignments(A) ::= feature_assignment(F). { A = F; }
feature_assignments(A) ::= feature_assignments(L) feature_assignment(F). {
  F->setNext(L);
  A = F;
}
feature_assignment(A) ::= feature_name(N) BECOMES expression(X) SEMICOLON. {
  A = new FeatureAssignment(takeTokenString(N), X, nullptr);
}

create_object_from_id_ds_statement(A) ::= CREATE OBJECT FROM id_ds_spec(L) opt_with_id_d(I)
                                          object_spec(O). {
  A = new CreateObjectFromID_DsStatement(env, L, I, O);
}
id_ds_spec(A) ::= id_d_keyword EQUALS id_d_list(L). { A = L; }
id_d_keyword ::= ID_D.
id_d_keyword ::= ID_DS.
id_d_list(A) ::= id_d_element(E). { A = E; }
id_d_list(A) ::= id_d_list(L) COMMA id_d_element(E). {
  E->setNext(L);
  A = E;
}
id_d_element(A) ::= id_d_value(I). { A = new ID_D(I, nullptr); }

create_objects_statement(A) ::= CREATE OBJECTS WITH OBJECT TYPE OPEN_SQUARE_BRACKET
                                object_type_name(N) CLOSE_SQUARE_BRACKET
                                object_creations(C). {
  A = new CreateObjectsStatement(env, takeTokenString(N), C);
}
object_creations(A) ::= object_creation(C). { A = C; }
object_creations(A) ::= object_creations(L) object_creation(C). {
  C->setEarlier(L);
  A = C;
}
object_creation(A) ::= CREATE OBJECT FROM monads_spec(M) opt_with_id_d(I)
                       OPEN_SQUARE_BRACKET opt_feature_assignments(F) CLOSE_SQUARE_BRACKET. {
  A = new ObjectSpecNoOT(M, I, F, nullptr);
}

%type update_objects_by_monads_statement {Statement*}
%destructor update_objects_by_monads_statement { delete $$; }
%type update_objects_by_id_ds_statement {Statement*}
%destructor update_objects_by_id_ds_statement { delete $$; }
%type delete_objects_by_monads_statement {Statement*}
%destructor delete_objects_by_monads_statement { delete $$; }
%type delete_objects_by_id_ds_statement {Statement*}
%destructor delete_objects_by_id_ds_statement { delete $$; }
%type update_spec {ObjectSpec*}
%destructor update_spec { delete $$; }
%type delete_target {Token*}
%destructor delete_target { delete $$; }
%type deleted_object_type {Token*}
%destructor deleted_object_type { delete $$; }

statement(A) ::= update_objects_by_monads_statement(S). { A = S; }
statement(A) ::= update_objects_by_id_ds_statement(S). { A = S; }
statement(A) ::= delete_objects_by_monads_statement(S). { A = S; }
statement(A) ::= delete_objects_by_id_ds_statement(S). { A = S; }

update_objects_by_monads_statement(A) ::= UPDATE object_or_objects BY monads_spec(M)
                                          update_spec(O). {
  A = new UpdateObjectsByMonadsStatement(env, M, O);
}
object_or_objects ::= OBJECT.
object_or_objects ::= OBJECTS.
update_spec(A) ::= OPEN_SQUARE_BRACKET object_type_name(N) feature_assignments(F)
                   CLOSE_SQUARE_BRACKET. {
  A = new ObjectSpec(takeTokenString(N), F);
}
update_objects_by_id_ds_statement(A) ::= UPDATE object_or_objects BY id_ds_spec(L)
                                         update_spec(O). {
  A = new UpdateObjectsByID_DsStatement(env, L, O);
}
delete_objects_by_monads_statement(A) ::= DELETE object_or_objects BY monads_spec(M)
                                          delete_target(T). {
  std::unique_ptr<std::string> name(takeTokenString(T));
  A = new DeleteObjectsByMonadsStatement(env, M, *name);
}
delete_target(A) ::= OPEN_SQUARE_BRACKET deleted_object_type(T) CLOSE_SQUARE_BRACKET. {
  A = T;
}
deleted_object_type(A) ::= object_type_name_or_all(T). { A = T; }
delete_objects_by_id_ds_statement(A) ::= DELETE object_or_objects BY id_ds_spec(L)
                                         delete_target(T). {
  std::unique_ptr<std::string> name(takeTokenString(T));
  A = new DeleteObjectsByID_DsStatement(env, L, *name);
}

/*
 * ====================================================================
 * Queries: the SELECT statement, the GET list and the topographic query
 * after WHERE.
 *
 * A value that stands for a name is the token itself until the rule that
 * uses it takes its string (takeTokenString deletes the token).  Chains
 * written with commas are built by prepending: the head is the item
 * written last.  Monad-set literals are owned by their head element; a
 * chain still being read is freed through deleteChain.
 * ====================================================================
 */

%include {
#include "monadex/query/tql_feature_constraints.h"
#include "monadex/query/tql_get_feature_list.h"
#include "monadex/query/tql_monad_set_element.h"
#include "monadex/query/tql_query.h"
#include "monadex/tql/tql_max_range.h"
#include "monadex/tql/tql_select_statement.h"
#include "tql_query_grammar.h"
}

%type select_statement {Statement*}
%destructor select_statement { delete $$; }
%type select_clause {eFocusOrAll}
%type focus_or_all {eFocusOrAll}
%type opt_in_clause {TQLMonadSetElement*}
%destructor opt_in_clause { TQLMonadSetElement::deleteChain($$); }
%type monad_set_or_all {TQLMonadSetElement*}
%destructor monad_set_or_all { TQLMonadSetElement::deleteChain($$); }
%type opt_max_range {MaxRange*}
%destructor opt_max_range { delete $$; }
%type opt_returning {ReturningSpec*}
%destructor opt_returning { delete $$; }
%type object_type_names {ParserListNode<std::string>*}
%destructor object_type_names { delete $$; }
%type where_clause {Topograph*}
%destructor where_clause { delete $$; }

%type query {Topograph*}
%destructor query { delete $$; }
%type topograph {Topograph*}
%destructor topograph { delete $$; }
%type blocks {Blocks*}
%destructor blocks { delete $$; }
%type opt_inner_blocks {Blocks*}
%destructor opt_inner_blocks { delete $$; }
%type opt_using_range {UsingRange*}
%destructor opt_using_range { delete $$; }
%type block_string {BlockString*}
%destructor block_string { delete $$; }
%type block_string2 {BlockString2*}
%destructor block_string2 { delete $$; }
%type block_string1 {BlockString1*}
%destructor block_string1 { delete $$; }
%type block_string0 {BlockString0*}
%destructor block_string0 { delete $$; }
%type opt_star_monad_set {TQLMonadSetElement*}
%destructor opt_star_monad_set { TQLMonadSetElement::deleteChain($$); }
%type block {Block*}
%destructor block { delete $$; }
%type unordered_group {UnorderedGroup*}
%destructor unordered_group { delete $$; }
%type unordered_group_blocks {UnorderedGroupNode*}
%destructor unordered_group_blocks { delete $$; }
%type object_block {ObjectBlock*}
%destructor object_block { delete $$; }
%type notexist_object_block {ObjectBlock*}
%destructor notexist_object_block { delete $$; }
%type opt_marks {Token*}
%destructor opt_marks { delete $$; }
%type opt_object_reference {Token*}
%destructor opt_object_reference { delete $$; }
%type object_reference {Token*}
%destructor object_reference { delete $$; }
%type opt_retrieval {eRetrieval}
%type opt_first_last {eFirstLast}
%type opt_monad_set_relation {MonadSetRelationClause*}
%destructor opt_monad_set_relation { delete $$; }
%type monad_set_relation {eMonadSetOperation}
%type universe_or_substrate {eUniverseOrSubstrate}
%type opt_get_features {GetFeatureList*}
%destructor opt_get_features { delete $$; }
%type get_feature_list {GetFeatureList*}
%destructor get_feature_list { delete $$; }
%type get_feature {GetFeatureList*}
%destructor get_feature { delete $$; }
%type opt_gap_block {OptGapBlock*}
%destructor opt_gap_block { delete $$; }
%type gap_block {GapBlock*}
%destructor gap_block { delete $$; }
%type opt_gap_retrieval {eRetrieval}
%type power_block {Power*}
%destructor power_block { delete $$; }
%type opt_power_limit {int32_t}
%type power_bound {int32_t}
%type opt_feature_constraints {FFeatures*}
%destructor opt_feature_constraints { delete $$; }
%type feature_constraints {FFeatures*}
%destructor feature_constraints { delete $$; }
%type feature_term {FTerm*}
%destructor feature_term { delete $$; }
%type feature_factor {FFactor*}
%destructor feature_factor { delete $$; }
%type feature_comparison {FeatureComparison*}
%destructor feature_comparison { delete $$; }
%type feature_with_parameter {FeatureWithParameter*}
%destructor feature_with_parameter { delete $$; }
%type comparison_operator {eComparisonOp}
%type comparison_value {Value*}
%destructor comparison_value { delete $$; }
%type enumeration_constant {Token*}
%destructor enumeration_constant { delete $$; }
%type object_reference_usage {ObjectReferenceUsage*}
%destructor object_reference_usage { delete $$; }

/* The SELECT statement. */

statement(A) ::= select_statement(S). { A = S; }

select_statement(A) ::= select_clause(F) opt_in_clause(I) opt_max_range(M) opt_returning(R)
                        where_clause(W). {
  A = new SelectStatement(env, F, I, M, R, W);
}
select_statement(A) ::= select_clause(F) IN IDENTIFIER(N) opt_max_range(M) opt_returning(R)
                        where_clause(W). {
  A = new SelectStatement(env, F, takeTokenString(N), M, R, W);
}
select_clause(A) ::= SELECT focus_or_all(F) opt_objects. { A = F; }
focus_or_all(A) ::= FOCUS. { A = kSelectFocus; }
focus_or_all(A) ::= ALL. { A = kSelectAll; }
opt_objects ::= OBJECTS.
opt_objects ::= .
opt_in_clause(A) ::= IN monad_set_or_all(S). { A = S; }
opt_in_clause(A) ::= . { A = new TQLMonadSetElement(1, kNoLimit, nullptr, true); }
monad_set_or_all(A) ::= monad_set(S). { A = S; }
monad_set_or_all(A) ::= ALL. { A = new TQLMonadSetElement(1, kNoLimit, nullptr, true); }
opt_max_range(A) ::= . { A = new MaxRange(kNoLimit); }
opt_max_range(A) ::= WITH MAX RANGE MAX_M MONADS. { A = new MaxRange(kNoLimit); }
opt_max_range(A) ::= WITH MAX RANGE INTEGER_LITERAL(N) MONADS. {
  A = new MaxRange(takeTokenInteger(N));
}
opt_max_range(A) ::= WITH MAX RANGE FEATURE feature_name(F) FROM OPEN_SQUARE_BRACKET
                     object_type_name(T) CLOSE_SQUARE_BRACKET. {
  A = new MaxRange(takeTokenString(T), takeTokenString(F));
}
opt_returning(A) ::= . { A = new ReturningSpec(kFullSheaf, nullptr); }
opt_returning(A) ::= RETURNING FULL SHEAF. { A = new ReturningSpec(kFullSheaf, nullptr); }
opt_returning(A) ::= RETURNING FLAT SHEAF. { A = new ReturningSpec(kFlatSheaf, new StringList()); }
opt_returning(A) ::= RETURNING FLAT SHEAF ON object_type_names(N). {
  A = new ReturningSpec(kFlatSheaf, new StringList(N));
  delete N;
}
object_type_names(A) ::= object_type_name(T). {
  std::unique_ptr<std::string> name(takeTokenString(T));
  A = new ParserListNode<std::string>(*name, nullptr);
}
object_type_names(A) ::= object_type_names(L) COMMA object_type_name(T). {
  std::unique_ptr<std::string> name(takeTokenString(T));
  A = new ParserListNode<std::string>(*name, L);
}
where_clause(A) ::= WHERE query(Q). { A = Q; }

/* The GET list (object blocks; other statements too). */

get_feature_list(A) ::= get_feature(F). { A = F; }
get_feature_list(A) ::= get_feature_list(L) COMMA get_feature(F). {
  A = F;
  A->setNext(L);
}
get_feature(A) ::= feature_name(F). { A = new GetFeatureList(takeTokenString(F), nullptr, nullptr); }
get_feature(A) ::= feature_name(F) OPEN_BRACKET IDENTIFIER(P) CLOSE_BRACKET. {
  A = new GetFeatureList(takeTokenString(F), takeTokenString(P), nullptr);
}
get_feature(A) ::= feature_name(F) OPEN_BRACKET MONADS CLOSE_BRACKET. {
  A = new GetFeatureList(takeTokenString(F), new std::string("monads"), nullptr);
}

/* Contexts and block strings.  Sequences and alternatives are
 * right-recursive: every element stays on the stack until the last one is
 * read. */

query(A) ::= topograph(T). { A = T; }
topograph(A) ::= blocks(B). { A = new Topograph(B); }
blocks(A) ::= opt_using_range(R) block_string(S). { A = new Blocks(S, R); }
blocks(A) ::= opt_using_range(R) unordered_group(G). { A = new Blocks(G, R); }
block_string0(A) ::= block(B). { A = new BlockString0(B); }
block_string0(A) ::= OPEN_SQUARE_BRACKET block_string(S) CLOSE_SQUARE_BRACKET. {
  A = new BlockString0(S);
}
block_string1(A) ::= block_string0(E). { A = new BlockString1(E); }
block_string1(A) ::= block_string0(E) STAR opt_star_monad_set(S). { A = new BlockString1(E, S); }
block_string2(A) ::= block_string1(E). { A = new BlockString2(E); }
block_string2(A) ::= block_string1(E) block_string2(N). { A = new BlockString2(E, N, false); }
block_string2(A) ::= block_string1(E) EXCLAMATION block_string2(N). {
  A = new BlockString2(E, N, true);
}
block_string(A) ::= block_string2(S). { A = new BlockString(S); }
block_string(A) ::= block_string2(S) OR block_string(N). { A = new BlockString(S, N); }
opt_using_range(A) ::= . { A = nullptr; }
opt_using_range(A) ::= RANGE ALL. { A = nullptr; }
opt_using_range(A) ::= RANGE OPEN_BRACKET range_bound(S) COMMA range_bound(E) CLOSE_BRACKET. {
  A = new UsingRange(S, E);
}
opt_using_range(A) ::= RANGE OPEN_BRACKET range_bound(E) CLOSE_BRACKET. {
  A = new UsingRange(0, E);
}
opt_inner_blocks(A) ::= . { A = nullptr; }
opt_inner_blocks(A) ::= blocks(B). { A = B; }
block(A) ::= object_block(O). { A = new Block(O); }
block(A) ::= power_block(P). { A = new Block(P); }
block(A) ::= opt_gap_block(G). { A = new Block(G); }
block(A) ::= gap_block(G). { A = new Block(G); }
block(A) ::= notexist_object_block(O). { A = new Block(O); }
unordered_group(A) ::= OPEN_SQUARE_BRACKET UNORDEREDGROUP unordered_group_blocks(L)
                       CLOSE_SQUARE_BRACKET. {
  A = new UnorderedGroup(L);
}
unordered_group_blocks(A) ::= object_block(O). { A = new UnorderedGroupNode(O, nullptr); }
unordered_group_blocks(A) ::= unordered_group_blocks(L) object_block(O). {
  A = new UnorderedGroupNode(O, L);
}
opt_star_monad_set(A) ::= . { A = new TQLMonadSetElement(0, kNoLimit, nullptr, true); }
opt_star_monad_set(A) ::= monad_set(S). { A = S; }

/* Object blocks: the optional parts come in this order only. */

object_block(A) ::= OPEN_SQUARE_BRACKET object_type_name(T) opt_marks(M)
                    opt_object_reference(R) opt_retrieval(V) opt_first_last(F)
                    opt_monad_set_relation(C) opt_feature_constraints(X) opt_get_features(G)
                    opt_inner_blocks(I) CLOSE_SQUARE_BRACKET. {
  A = makeObjectBlock(T, M, R, V, F, C, X, G, I, false);
}
notexist_object_block(A) ::= notexist_keyword OPEN_SQUARE_BRACKET object_type_name(T)
                             opt_marks(M) opt_object_reference(R) opt_retrieval(V)
                             opt_first_last(F) opt_monad_set_relation(C)
                             opt_feature_constraints(X) opt_get_features(G)
                             opt_inner_blocks(I) CLOSE_SQUARE_BRACKET. {
  A = makeObjectBlock(T, M, R, V, F, C, X, G, I, true);
}
notexist_keyword ::= NOTEXIST.
notexist_keyword ::= NOTEXISTS.
opt_object_reference(A) ::= . { A = newTokenWithString(""); }
opt_object_reference(A) ::= AS object_reference(R). { A = R; }
opt_marks(A) ::= . { A = newTokenWithString(""); }
opt_marks(A) ::= MARKS(M). { A = M; }
object_reference(A) ::= IDENTIFIER(I). { A = I; }
opt_retrieval(A) ::= . { A = kRetrieve; }
opt_retrieval(A) ::= NORETRIEVE. { A = kNoRetrieve; }
opt_retrieval(A) ::= RETRIEVE. { A = kRetrieve; }
opt_retrieval(A) ::= FOCUS. { A = kRetrieveFocus; }
opt_first_last(A) ::= . { A = kFLNone; }
opt_first_last(A) ::= FIRST. { A = kFLFirst; }
opt_first_last(A) ::= LAST. { A = kFLLast; }
opt_first_last(A) ::= FIRST AND LAST. { A = kFLFirstAndLast; }
opt_monad_set_relation(A) ::= monad_set_relation(O) OPEN_BRACKET monad_set_name(N) COMMA
                              universe_or_substrate(U) CLOSE_BRACKET. {
  A = new MonadSetRelationClause(O, takeTokenString(N), U);
}
/* MONADS is a keyword: without this rule the default set could not be
 * named. */
opt_monad_set_relation(A) ::= monad_set_relation(O) OPEN_BRACKET MONADS COMMA
                              universe_or_substrate(U) CLOSE_BRACKET. {
  A = new MonadSetRelationClause(O, new std::string("monads"), U);
}
opt_monad_set_relation(A) ::= monad_set_relation(O) OPEN_BRACKET universe_or_substrate(U)
                              CLOSE_BRACKET. {
  A = new MonadSetRelationClause(O, new std::string("monads"), U);
}
opt_monad_set_relation(A) ::= . {
  A = new MonadSetRelationClause(kMSOPartOf, new std::string("monads"), kSubstrate);
}
monad_set_relation(A) ::= PART_OF. { A = kMSOPartOf; }
monad_set_relation(A) ::= STARTS_IN. { A = kMSOStartsIn; }
monad_set_relation(A) ::= OVERLAP. { A = kMSOOverlap; }
universe_or_substrate(A) ::= UNIVERSE. { A = kUniverse; }
universe_or_substrate(A) ::= SUBSTRATE. { A = kSubstrate; }
opt_get_features(A) ::= GET get_feature_list(L). { A = L; }
opt_get_features(A) ::= . { A = nullptr; }

/* Gap, optional gap and power blocks. */

opt_gap_block(A) ::= OPEN_SQUARE_BRACKET GAP_WITH_OPT opt_marks(M) opt_gap_retrieval(R)
                     opt_inner_blocks(I) CLOSE_SQUARE_BRACKET. {
  A = new OptGapBlock(R, takeTokenString(M), I);
}
opt_gap_retrieval(A) ::= . { A = kNoRetrieve; }
opt_gap_retrieval(A) ::= NORETRIEVE. { A = kNoRetrieve; }
opt_gap_retrieval(A) ::= RETRIEVE. { A = kRetrieve; }
opt_gap_retrieval(A) ::= FOCUS. { A = kRetrieveFocus; }
gap_block(A) ::= OPEN_SQUARE_BRACKET GAP opt_marks(M) opt_gap_retrieval(R) opt_inner_blocks(I)
                 CLOSE_SQUARE_BRACKET. {
  A = new GapBlock(R, takeTokenString(M), I);
}
power_block(A) ::= DOT_DOT opt_power_limit(L). { A = new Power(L); }
power_block(A) ::= DOT_DOT BETWEEN power_bound(L) AND power_bound(U). { A = new Power(L, U); }
opt_power_limit(A) ::= . { A = kNoLimit; }
/* < N allows up to N - 1, with the wrap-around of 32 bits. */
opt_power_limit(A) ::= LESS_THAN power_bound(B). {
  A = static_cast<int32_t>(static_cast<uint32_t>(B) - 1u);
}
opt_power_limit(A) ::= LESS_THAN_OR_EQUAL power_bound(B). { A = B; }
power_bound(A) ::= INTEGER_LITERAL(N). { A = takeTokenInteger(N); }

/* Feature constraints: OR of AND of factors, the chains left-recursive
 * so that they take no stack however long they are. */

opt_feature_constraints(A) ::= . { A = nullptr; }
opt_feature_constraints(A) ::= feature_constraints(C). { A = C; }
feature_constraints(A) ::= feature_term(T). { A = new FFeatures(T); }
feature_constraints(A) ::= feature_constraints(L) OR feature_term(T). { A = new FFeatures(T, L); }
feature_term(A) ::= feature_factor(F). { A = new FTerm(F); }
feature_term(A) ::= feature_term(L) AND feature_factor(F). { A = new FTerm(F, L); }
feature_factor(A) ::= NOT feature_factor(F). { A = new FFactor(F); }
feature_factor(A) ::= OPEN_BRACKET feature_constraints(C) CLOSE_BRACKET. { A = new FFactor(C); }
feature_factor(A) ::= feature_comparison(C). { A = new FFactor(C); }
feature_comparison(A) ::= feature_name(F) comparison_operator(O) comparison_value(V). {
  A = new FeatureComparison(takeTokenString(F), nullptr, O, V);
}
feature_comparison(A) ::= feature_with_parameter(P) comparison_operator(O)
                          comparison_value(V). {
  A = new FeatureComparison(P->name.release(), P->parameter.release(), O, V);
  delete P;
}
feature_comparison(A) ::= feature_name(F) EQUALS OPEN_BRACKET CLOSE_BRACKET. {
  A = new FeatureComparison(takeTokenString(F), nullptr, kEqual, new IntegerList());
}
feature_comparison(A) ::= feature_name(F) EQUALS OPEN_BRACKET identifier_list(L)
                          CLOSE_BRACKET. {
  A = new FeatureComparison(takeTokenString(F), nullptr, kEqual, new StringList(L));
  delete L;
}
feature_comparison(A) ::= feature_name(F) EQUALS OPEN_BRACKET integer_list(L) CLOSE_BRACKET. {
  A = new FeatureComparison(takeTokenString(F), nullptr, kEqual, new IntegerList(L));
  delete L;
}
feature_comparison(A) ::= feature_name(F) IN OPEN_BRACKET identifier_list(L) CLOSE_BRACKET. {
  A = new FeatureComparison(takeTokenString(F), nullptr, kIn, new StringList(L));
  delete L;
}
feature_comparison(A) ::= feature_name(F) IN OPEN_BRACKET integer_list(L) CLOSE_BRACKET. {
  A = new FeatureComparison(takeTokenString(F), nullptr, kIn, new IntegerList(L));
  delete L;
}
feature_comparison(A) ::= feature_with_parameter(P) IN OPEN_BRACKET integer_list(L)
                          CLOSE_BRACKET. {
  A = new FeatureComparison(P->name.release(), P->parameter.release(), kIn, new IntegerList(L));
  delete P;
  delete L;
}
feature_comparison(A) ::= feature_name(F) IN object_reference_usage(U). {
  A = new FeatureComparison(takeTokenString(F), nullptr, kIn, new Value(U));
}
feature_comparison(A) ::= feature_with_parameter(P) IN object_reference_usage(U). {
  A = new FeatureComparison(P->name.release(), P->parameter.release(), kIn, new Value(U));
  delete P;
}
feature_with_parameter(A) ::= feature_name(F) OPEN_BRACKET feature_name(P) CLOSE_BRACKET. {
  A = new FeatureWithParameter(takeTokenString(F), takeTokenString(P));
}
comparison_operator(A) ::= EQUALS. { A = kEqual; }
comparison_operator(A) ::= LESS_THAN. { A = kLessThan; }
comparison_operator(A) ::= GREATER_THAN. { A = kGreaterThan; }
comparison_operator(A) ::= UNEQUAL. { A = kNotEqual; }
comparison_operator(A) ::= LESS_THAN_OR_EQUAL. { A = kLessThanOrEqual; }
comparison_operator(A) ::= GREATER_THAN_OR_EQUAL. { A = kGreaterThanOrEqual; }
comparison_operator(A) ::= TILDE. { A = kTilde; }
comparison_operator(A) ::= NOT_TILDE. { A = kNotTilde; }
comparison_operator(A) ::= HAS. { A = kHas; }
comparison_value(A) ::= enumeration_constant(E). {
  A = new Value(takeTokenString(E), kValEnumConst);
}
comparison_value(A) ::= signed_integer(I). { A = new Value(I); }
comparison_value(A) ::= STRING_LITERAL(S). { A = new Value(takeTokenString(S), kValString); }
comparison_value(A) ::= object_reference_usage(U). { A = new Value(U); }
enumeration_constant(A) ::= IDENTIFIER(I). { A = I; }
object_reference_usage(A) ::= object_reference(R) DOT feature_name(F). {
  A = new ObjectReferenceUsage(takeTokenString(R), takeTokenString(F), nullptr);
}
object_reference_usage(A) ::= object_reference(R) DOT feature_with_parameter(P). {
  A = new ObjectReferenceUsage(takeTokenString(R), P->name.release(), P->parameter.release());
  delete P;
}

/* Names and numbers only the queries use so far. */

%type monad_set_name {Token*}
%destructor monad_set_name { delete $$; }
%type range_bound {int32_t}

monad_set_name(A) ::= IDENTIFIER(I). { A = I; }
range_bound(A) ::= INTEGER_LITERAL(N). { A = takeTokenInteger(N); }

/*
 * ====================================================================
 * Enumerations, feature listings and sets of monads: CREATE, UPDATE
 * and DROP ENUMERATION and the listings of enumerations; SELECT
 * FEATURES, GET FEATURES and GET SET FROM FEATURE; the monad-set
 * statements, SELECT MIN_M and MAX_M and GET MONADS FROM OBJECTS.  They
 * use the object statements' monads_spec, id_ds_spec and
 * object_or_objects.
 * ====================================================================
 */

%include {
#include "monadex/tql/tql_monad_set_chain.h"
#include "monadex/tql/tql_object_specs.h"
#include "tql_enumeration_statements.h"
#include "tql_feature_statements.h"
#include "tql_monad_set_statements.h"
}

%type insert_monads_statement {Statement*}
%destructor insert_monads_statement { delete $$; }
%type delete_monads_statement {Statement*}
%destructor delete_monads_statement { delete $$; }
%type get_monads_statement {Statement*}
%destructor get_monads_statement { delete $$; }
%type monad_set_calculation_statement {Statement*}
%destructor monad_set_calculation_statement { delete $$; }
%type select_monad_sets_statement {Statement*}
%destructor select_monad_sets_statement { delete $$; }
%type get_monad_sets_statement {Statement*}
%destructor get_monad_sets_statement { delete $$; }
%type create_monad_set_statement {Statement*}
%destructor create_monad_set_statement { delete $$; }
%type update_monad_set_statement {Statement*}
%destructor update_monad_set_statement { delete $$; }
%type drop_monad_set_statement {Statement*}
%destructor drop_monad_set_statement { delete $$; }
%type select_min_m_statement {Statement*}
%destructor select_min_m_statement { delete $$; }
%type select_max_m_statement {Statement*}
%destructor select_max_m_statement { delete $$; }
%type create_enumeration_statement {Statement*}
%destructor create_enumeration_statement { delete $$; }
%type update_enumeration_statement {Statement*}
%destructor update_enumeration_statement { delete $$; }
%type drop_enumeration_statement {Statement*}
%destructor drop_enumeration_statement { delete $$; }
%type select_enumeration_constants_statement {Statement*}
%destructor select_enumeration_constants_statement { delete $$; }
%type select_object_types_using_enumeration_statement {Statement*}
%destructor select_object_types_using_enumeration_statement { delete $$; }
%type select_features_statement {Statement*}
%destructor select_features_statement { delete $$; }
%type get_features_statement {Statement*}
%destructor get_features_statement { delete $$; }
%type get_set_from_feature_statement {Statement*}
%destructor get_set_from_feature_statement { delete $$; }

%type monad_set_chain {MonadSetChainElement*}
%destructor monad_set_chain { delete $$; }
%type set_operator {eSetOperation}
%type monad_set_names {ParserListNode<std::string>*}
%destructor monad_set_names { delete $$; }
%type enumeration_name {Token*}
%destructor enumeration_name { delete $$; }
%type ec_name {Token*}
%destructor ec_name { delete $$; }
%type ec_declarations {ECDeclaration*}
%destructor ec_declarations { delete $$; }
%type ec_declaration {ECDeclaration*}
%destructor ec_declaration { delete $$; }
%type ec_updates {ECUpdate*}
%destructor ec_updates { delete $$; }
%type ec_update {ECUpdate*}
%destructor ec_update { delete $$; }
%type opt_default_flag {bool}
%type opt_ec_value {int32_t*}
%destructor opt_ec_value { delete $$; }
%type ec_value {int32_t}

statement(A) ::= insert_monads_statement(S). { A = S; }
statement(A) ::= delete_monads_statement(S). { A = S; }
statement(A) ::= get_monads_statement(S). { A = S; }
statement(A) ::= monad_set_calculation_statement(S). { A = S; }
statement(A) ::= create_enumeration_statement(S). { A = S; }
statement(A) ::= update_enumeration_statement(S). { A = S; }
statement(A) ::= drop_enumeration_statement(S). { A = S; }
statement(A) ::= get_set_from_feature_statement(S). { A = S; }
statement(A) ::= select_features_statement(S). { A = S; }
statement(A) ::= select_enumeration_constants_statement(S). { A = S; }
statement(A) ::= select_object_types_using_enumeration_statement(S). { A = S; }
statement(A) ::= select_min_m_statement(S). { A = S; }
statement(A) ::= select_max_m_statement(S). { A = S; }
statement(A) ::= get_features_statement(S). { A = S; }
statement(A) ::= select_monad_sets_statement(S). { A = S; }
statement(A) ::= get_monad_sets_statement(S). { A = S; }
statement(A) ::= create_monad_set_statement(S). { A = S; }
statement(A) ::= update_monad_set_statement(S). { A = S; }
statement(A) ::= drop_monad_set_statement(S). { A = S; }

/*
 * Sets of monads.
 */

insert_monads_statement(A) ::= INSERT monads_spec(M). { A = new InsertMonadsStatement(env, M); }
delete_monads_statement(A) ::= DELETE monads_spec(M). { A = new DeleteMonadsStatement(env, M); }
get_monads_statement(A) ::= GET MONADS FROM object_or_objects WITH id_ds_spec(I)
                            OPEN_SQUARE_BRACKET object_type_name(N) CLOSE_SQUARE_BRACKET. {
  A = new GetMonadsStatement(env, I, takeTokenString(N));
}
monad_set_calculation_statement(A) ::= MONAD SET CALCULATION monad_set_chain(C). {
  A = new MonadSetCalculationStatement(env, C);
}
monad_set_chain(A) ::= monad_set(S). { A = new MonadSetChainElement(S, kSONone, nullptr); }
monad_set_chain(A) ::= monad_set_chain(L) set_operator(O) monad_set(S). {
  A = new MonadSetChainElement(S, O, L);
}
set_operator(A) ::= UNION. { A = kSOUnion; }
set_operator(A) ::= DIFFERENCE. { A = kSODifference; }
set_operator(A) ::= INTERSECT. { A = kSOIntersect; }
select_monad_sets_statement(A) ::= SELECT MONAD SETS. { A = new SelectMonadSetsStatement(env); }
get_monad_sets_statement(A) ::= GET MONAD set_or_sets monad_set_names(L). {
  A = new GetMonadSetsStatement(env, L, false);
}
get_monad_sets_statement(A) ::= GET MONAD set_or_sets ALL. {
  A = new GetMonadSetsStatement(env, nullptr, true);
}
set_or_sets ::= SETS.
set_or_sets ::= SET.
create_monad_set_statement(A) ::= CREATE MONAD SET monad_set_name(N) WITH monads_spec(M). {
  A = new CreateMonadSetStatement(env, takeTokenString(N), M);
}
update_monad_set_statement(A) ::= UPDATE MONAD SET monad_set_name(N) set_operator(O)
                                  monad_set_name(R). {
  std::string* name = takeTokenString(N);
  A = new UpdateMonadSetStatement(env, name, O, takeTokenString(R));
}
update_monad_set_statement(A) ::= UPDATE MONAD SET monad_set_name(N) REPLACE monad_set_name(R). {
  std::string* name = takeTokenString(N);
  A = new UpdateMonadSetStatement(env, name, kSOReplace, takeTokenString(R));
}
update_monad_set_statement(A) ::= UPDATE MONAD SET monad_set_name(N) set_operator(O)
                                  monad_set(S). {
  A = new UpdateMonadSetStatement(env, takeTokenString(N), O, S);
}
update_monad_set_statement(A) ::= UPDATE MONAD SET monad_set_name(N) REPLACE monad_set(S). {
  A = new UpdateMonadSetStatement(env, takeTokenString(N), kSOReplace, S);
}
drop_monad_set_statement(A) ::= DROP MONAD SET monad_set_name(N). {
  A = new DropMonadSetStatement(env, takeTokenString(N));
}
monad_set_names(A) ::= monad_set_name(N). {
  std::unique_ptr<std::string> name(takeTokenString(N));
  A = new ParserListNode<std::string>(*name, nullptr);
}
monad_set_names(A) ::= monad_set_names(L) COMMA monad_set_name(N). {
  std::unique_ptr<std::string> name(takeTokenString(N));
  A = new ParserListNode<std::string>(*name, L);
}
select_min_m_statement(A) ::= SELECT MIN_M. { A = new SelectMinMStatement(env); }
select_max_m_statement(A) ::= SELECT MAX_M. { A = new SelectMaxMStatement(env); }

/*
 * Enumerations.
 */

create_enumeration_statement(A) ::= CREATE enumeration_keyword enumeration_name(N) EQUALS
                                    OPEN_BRACE ec_declarations(D) CLOSE_BRACE. {
  A = new CreateEnumerationStatement(env, takeTokenString(N), D);
}
enumeration_keyword ::= ENUMERATION.
enumeration_keyword ::= ENUM.
enumeration_name(A) ::= IDENTIFIER(T). { A = T; }
ec_declarations(A) ::= ec_declaration(D). { A = D; }
ec_declarations(A) ::= ec_declarations(L) COMMA ec_declaration(D). {
  D->setNext(L);
  A = D;
}
ec_declaration(A) ::= opt_default_flag(F) ec_name(N) opt_ec_value(V). {
  A = new ECDeclaration(F, takeTokenString(N), V, nullptr);
}
opt_default_flag(A) ::= DEFAULT. { A = true; }
opt_default_flag(A) ::= . { A = false; }
ec_name(A) ::= IDENTIFIER(T). { A = T; }
opt_ec_value(A) ::= ec_value(V). { A = new int32_t(V); }
opt_ec_value(A) ::= . { A = nullptr; }
update_enumeration_statement(A) ::= UPDATE enumeration_keyword enumeration_name(N) EQUALS
                                    OPEN_BRACE ec_updates(U) CLOSE_BRACE. {
  A = new UpdateEnumerationStatement(env, takeTokenString(N), U);
}
ec_updates(A) ::= ec_update(U). { A = U; }
ec_updates(A) ::= ec_updates(L) COMMA ec_update(U). {
  U->setNext(L);
  A = U;
}
ec_update(A) ::= opt_add opt_default_flag(F) ec_name(N) ec_value(V). {
  A = new ECUpdate(F, takeTokenString(N), V, kECUAdd, nullptr);
}
ec_update(A) ::= UPDATE opt_default_flag(F) ec_name(N) ec_value(V). {
  A = new ECUpdate(F, takeTokenString(N), V, kECUUpdate, nullptr);
}
ec_update(A) ::= REMOVE ec_name(N). {
  A = new ECUpdate(false, takeTokenString(N), 0, kECURemove, nullptr);
}
ec_value(A) ::= EQUALS signed_integer(V). { A = V; }
drop_enumeration_statement(A) ::= DROP enumeration_keyword enumeration_name(N). {
  A = new DropEnumerationStatement(env, takeTokenString(N));
}
select_enumeration_constants_statement(A) ::= SELECT enumeration_keyword CONSTANTS FROM
                                              opt_enumeration_keyword enumeration_name(N). {
  A = new SelectEnumerationConstantsStatement(env, takeTokenString(N));
}
opt_enumeration_keyword ::= ENUM.
opt_enumeration_keyword ::= ENUMERATION.
opt_enumeration_keyword ::= .
select_object_types_using_enumeration_statement(A) ::= SELECT opt_object TYPES USING
                                                       enumeration_keyword
                                                       enumeration_name(N). {
  A = new SelectObjectTypesUsingEnumerationStatement(env, takeTokenString(N));
}

/*
 * Features.
 */

select_features_statement(A) ::= SELECT FEATURES FROM opt_object_type_keywords
                                 OPEN_SQUARE_BRACKET object_type_name(N)
                                 CLOSE_SQUARE_BRACKET. {
  A = new SelectFeaturesStatement(env, takeTokenString(N));
}
opt_object_type_keywords ::= OBJECT TYPE.
opt_object_type_keywords ::= TYPE.
opt_object_type_keywords ::= .
get_set_from_feature_statement(A) ::= GET SET FROM FEATURE feature_name(F) OPEN_SQUARE_BRACKET
                                      object_type_name(N) CLOSE_SQUARE_BRACKET. {
  std::string* feature = takeTokenString(F);
  A = new GetSetFromFeatureStatement(env, takeTokenString(N), feature);
}
get_features_statement(A) ::= GET feature_or_features get_feature_list(L) FROM
                              object_or_objects WITH id_ds_spec(I) OPEN_SQUARE_BRACKET
                              object_type_name(N) CLOSE_SQUARE_BRACKET. {
  std::unique_ptr<GetFeatureList> features(L);
  A = new GetFeaturesStatement(env, features.get(), I, takeTokenString(N));
}
feature_or_features ::= FEATURE.
feature_or_features ::= FEATURES.


/*
 * ====================================================================
 * Statements that read the database directly: SELECT ENUMERATIONS,
 * SELECT OBJECT TYPES, SELECT OBJECTS AT, SELECT OBJECTS HAVING MONADS
 * IN, GET OBJECTS HAVING MONADS IN and GET AGGREGATE FEATURES with its
 * aggregate functions.  They answer with a table or a flat sheaf.
 * ====================================================================
 */

%include {
#include "monadex/tql/tql_aggregate_feature.h"
#include "tql_aggregate_statement.h"
#include "tql_get_objects_statement.h"
#include "tql_select_listing_statements.h"
}

%type select_enumerations_statement {Statement*}
%destructor select_enumerations_statement { delete $$; }
%type select_object_types_statement {Statement*}
%destructor select_object_types_statement { delete $$; }
%type select_objects_at_statement {Statement*}
%destructor select_objects_at_statement { delete $$; }
%type select_objects_having_monads_in_statement {Statement*}
%destructor select_objects_having_monads_in_statement { delete $$; }
%type get_objects_having_monads_in_statement {Statement*}
%destructor get_objects_having_monads_in_statement { delete $$; }
%type at_monad {int32_t}
%type selected_object_type {Token*}
%destructor selected_object_type { delete $$; }
%type opt_monad_feature {Token*}
%destructor opt_monad_feature { delete $$; }
%type get_aggregate_features_statement {Statement*}
%destructor get_aggregate_features_statement { delete $$; }
%type aggregate_functions {AggregateFeature*}
%destructor aggregate_functions { delete $$; }
%type aggregate_function {AggregateFeature*}
%destructor aggregate_function { delete $$; }
%type aggregate_comparison {FeatureComparison*}
%destructor aggregate_comparison { delete $$; }

statement(A) ::= select_enumerations_statement(S). { A = S; }
statement(A) ::= select_object_types_statement(S). { A = S; }
statement(A) ::= select_objects_at_statement(S). { A = S; }
statement(A) ::= select_objects_having_monads_in_statement(S). { A = S; }
statement(A) ::= get_objects_having_monads_in_statement(S). { A = S; }
statement(A) ::= get_aggregate_features_statement(S). { A = S; }

select_enumerations_statement(A) ::= SELECT ENUMERATIONS. {
  A = new SelectEnumerationsStatement(env);
}
select_object_types_statement(A) ::= SELECT opt_object TYPES. {
  A = new SelectObjectTypesStatement(env);
}

select_objects_at_statement(A) ::= SELECT opt_objects AT at_monad(M) OPEN_SQUARE_BRACKET
                                   object_type_name(N) CLOSE_SQUARE_BRACKET. {
  A = new SelectObjectsAtStatement(env, M, takeTokenString(N));
}
at_monad(A) ::= MONAD EQUALS INTEGER_LITERAL(N). { A = takeTokenInteger(N); }

select_objects_having_monads_in_statement(A) ::= SELECT OBJECTS HAVING MONADS IN monad_set(S)
                                                 OPEN_SQUARE_BRACKET selected_object_type(N)
                                                 CLOSE_SQUARE_BRACKET. {
  std::unique_ptr<std::string> name(takeTokenString(N));
  A = new SelectObjectsHavingMonadsInStatement(env, S, *name);
}
selected_object_type(A) ::= object_type_name_or_all(N). { A = N; }

get_objects_having_monads_in_statement(A) ::= GET OBJECTS HAVING MONADS IN monad_set_or_all(S)
                                              opt_monad_feature(F) OPEN_SQUARE_BRACKET
                                              object_type_name(N) CLOSE_SQUARE_BRACKET. {
  A = new GetObjectsHavingMonadsInStatement(env, S, takeTokenString(N), takeTokenString(F));
}
get_objects_having_monads_in_statement(A) ::= GET OBJECTS HAVING MONADS IN monad_set_or_all(S)
                                              opt_monad_feature(F) OPEN_SQUARE_BRACKET
                                              object_type_name(N) GET ALL
                                              CLOSE_SQUARE_BRACKET. {
  A = new GetObjectsHavingMonadsInStatement(env, S, takeTokenString(N), takeTokenString(F),
                                            true);
}
get_objects_having_monads_in_statement(A) ::= GET OBJECTS HAVING MONADS IN monad_set_or_all(S)
                                              opt_monad_feature(F) OPEN_SQUARE_BRACKET
                                              object_type_name(N) GET get_feature_list(L)
                                              CLOSE_SQUARE_BRACKET. {
  std::unique_ptr<GetFeatureList> list(L);
  A = new GetObjectsHavingMonadsInStatement(env, S, takeTokenString(N), takeTokenString(F),
                                            list.get());
}
opt_monad_feature(A) ::= USING MONAD FEATURE IDENTIFIER(I). { A = I; }
opt_monad_feature(A) ::= USING MONAD FEATURE MONADS. { A = newTokenWithString("monads"); }
opt_monad_feature(A) ::= . { A = newTokenWithString("monads"); }

get_aggregate_features_statement(A) ::= GET AGGREGATE FEATURES aggregate_functions(L) FROM
                                        OBJECTS opt_in_clause(S) opt_monad_feature(F)
                                        OPEN_SQUARE_BRACKET object_type_name(N)
                                        opt_feature_constraints(C) CLOSE_SQUARE_BRACKET. {
  A = new GetAggregateFeaturesStatement(env, L, S, takeTokenString(F), takeTokenString(N), C);
}
aggregate_functions(A) ::= aggregate_function(F). { A = F; }
aggregate_functions(A) ::= aggregate_functions(L) COMMA aggregate_function(F). {
  F->setNext(L);
  A = F;
}
aggregate_function(A) ::= MIN OPEN_BRACKET feature_name(N) CLOSE_BRACKET. {
  A = new AggregateFeature(kAFMIN, takeTokenString(N));
}
aggregate_function(A) ::= MAX OPEN_BRACKET feature_name(N) CLOSE_BRACKET. {
  A = new AggregateFeature(kAFMAX, takeTokenString(N));
}
aggregate_function(A) ::= SUM OPEN_BRACKET feature_name(N) CLOSE_BRACKET. {
  A = new AggregateFeature(kAFSUM, takeTokenString(N));
}
aggregate_function(A) ::= COUNT OPEN_BRACKET STAR CLOSE_BRACKET. {
  A = new AggregateFeature(kAFCOUNT_ALL);
}
aggregate_function(A) ::= COUNT OPEN_BRACKET aggregate_comparison(C) CLOSE_BRACKET. {
  A = new AggregateFeature(kAFCOUNT_FEATURE_COMPARISON, C);
}
aggregate_comparison(A) ::= feature_name(F) comparison_operator(O) comparison_value(V). {
  A = new FeatureComparison(takeTokenString(F), nullptr, O, V);
}
aggregate_comparison(A) ::= feature_name(F) comparison_operator(O) OPEN_BRACKET
                            identifier_list(L) CLOSE_BRACKET. {
  std::unique_ptr<ParserListNode<std::string>> chain(L);
  A = new FeatureComparison(takeTokenString(F), nullptr, O, new StringList(chain.get()));
}
aggregate_comparison(A) ::= feature_name(F) comparison_operator(O) OPEN_BRACKET
                            integer_list(L) CLOSE_BRACKET. {
  std::unique_ptr<ParserListNode<int32_t>> chain(L);
  A = new FeatureComparison(takeTokenString(F), nullptr, O, new IntegerList(chain.get()));
}

/*
 * After an action threw (an allocation failed in it), the entries of the
 * rule it was reducing may hold values already freed or handed on, or the
 * rule's result in place of its first entry; the entries below them are
 * whole.  The rule is the one the parser's tables give for the state on top
 * of the stack and the lookahead, since a reduction is decided by exactly
 * those and the stack changes only after its action.
 */
%code {
void tqlParseAbandonReduction(void* parser, int code) {
  yyParser* p = static_cast<yyParser*>(parser);
  if (p->yytos <= p->yystack) {
    return;
  }
  const YYACTIONTYPE action =
      yy_find_shift_action(static_cast<YYCODETYPE>(code), p->yytos->stateno);
  if (action >= YY_MIN_REDUCE && action <= YY_MAX_REDUCE) {
    p->yytos += yyRuleInfoNRhs[action - YY_MIN_REDUCE];
  }
}
}
