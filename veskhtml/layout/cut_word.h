// The text of a shaped word between tabs made runs (AddShapedRuns,
// inline_cells.h): laid out whole where that is bounded, else cut into
// pieces of one direction level (word_pieces.h), each measured as the
// display system is handed it (piece_measures.cpp), and placed where the
// text laid out whole puts its levels and lines (cut_word.cpp).  The
// word cell's files that make its runs share it; nothing outside them.
#ifndef VESKHTML_CUT_WORD_H
#define VESKHTML_CUT_WORD_H

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "word_pieces.h"

struct VeskHtmlWordCell::CutText {
  // The characters [start, start + text.length()) of the cell's word,
  // measured by `measure`, which raises *ascent and *descent (in Pango
  // units) to those of what it measures; `word_scripts`, the scripts of
  // the word's characters, read once for the word when a text is cut for
  // its levels; `references`, the word's baseline references (null for
  // none).
  CutText(const VeskHtmlWordCell& cell, wxDC& dc, const RunMeasurer& measure, size_t start,
          const wxString& text, bool whole_word, bool too_deep, int64_t* ascent,
          int64_t* descent, std::vector<uint8_t>* word_scripts,
          const VeskBaselineReferences* references);

  // Adds the text as one run from x, where it is laid out whole, into
  // *right where it ends; false where it is to be cut.
  bool LaysOutWhole(int64_t x, Runs* runs, int64_t* right);
  // Cuts the text into pieces of one level and script each.
  void CutForLevels();
  // Measures each piece as the display system is handed it
  // (piece_measures.cpp).
  void MeasurePieces();
  // Places the pieces from x, line by line: their left edges into the
  // runs' columns, their tops where they stand below the word's top.
  // Answers where the text ends.
  int64_t PlacePieces(int64_t x, Runs* runs);
  // Writes the pieces' runs into the runs' other columns.
  void WriteRuns(Runs* runs);

  // A run of its own, laid out whole.
  static void AddRun(Runs* runs, size_t first, int64_t left, int64_t right);

  // The characters [first, first + text.length()) of the word measured as
  // a run is handed (VeskHandingOf): by `measure` where they are handed as
  // they stand, else raising *ascent and *descent itself.
  static int64_t MeasureHanded(wxDC& dc, const RunMeasurer& measure, const wxString& word,
                               const wxString& text, size_t first, uint32_t carrier,
                               const VeskBaselineReferences* references, int64_t* ascent,
                               int64_t* descent);

private:
  class Measures;
  struct OwnRuns;

  size_t Next(size_t piece) const {
    return piece + 1 < count_ ? pieces_.cuts[piece + 1] : text_.length();
  }
  bool EndsLine(size_t piece) const {
    return cuts_ && VeskEndsLine(text_[pieces_.cuts[piece]]);
  }
  uint32_t CarrierOf(size_t piece) const;
  VeskHanding HandingOf(size_t piece) const;
  void Handed(size_t piece, wxString* part, std::vector<bool>* added = nullptr) const;
  int64_t ExtentsOf(const wxString& part, int64_t* above, int64_t* below);
  void NoteExtents(size_t piece, int64_t above, int64_t below, int64_t raised = 0);
  void RaiseTheWords(int64_t above, int64_t below);
  bool FaceDrawsNone();
  const OwnRuns* OwnRunsOf(size_t piece, const wxString& part, const std::vector<bool>& added,
                           const VeskHanding& handing, Measures* measures);
  int64_t OwnRunsExtents(const OwnRuns& own, int64_t* above, int64_t* below) const;
  void MeasurePiece(size_t piece, Measures* measures, int64_t* above, int64_t* below,
                    int64_t* raised);
  void RaiseThePieces();
  void FindStrays();
  void OrderToDraw(Runs* runs);
  template <typename Column>
  void Grow(Column* column) const;

  const VeskHtmlWordCell& cell_;
  wxDC& dc_;
  const RunMeasurer& measure_;
  const size_t start_;
  const wxString& text_;
  const bool too_deep_;
  int64_t* const ascent_;
  int64_t* const descent_;
  std::vector<uint8_t>* const word_scripts_;
  const VeskBaselineReferences* const references_;
  const bool whole_word_;  // the text is the word's whole, without tabs

  std::vector<bool> cluster_starts_;
  const VeskFaceDraws face_draws_;
  std::vector<size_t> line_cuts_;
  const std::vector<size_t>* cuts_ = nullptr;  // the line cuts, where there are any
  std::vector<VeskCutLine> lines_;
  VeskPieces pieces_;
  bool bounded_ = false;  // its pieces may be as long as its runs of one level
  std::vector<uint8_t> levels_;
  bool many_levels_ = false;
  size_t count_ = 0;  // of the pieces
  // Each piece's level, and whether it is handed over inside an override
  // of its level's direction (VeskLevelText), and with its script's
  // carrier (VeskScriptCarrier: the carrier of the script of its first
  // character, or none).  (These marks of each piece are bytes: a word of
  // a million pieces reads them several million times.)
  std::vector<uint8_t> piece_levels_, wrapped_, carried_;
  bool any_wrapped_ = false, any_carried_ = false;
  // Pieces without width that leave no ink, which are not drawn.
  std::vector<uint8_t> draws_nothing_;
  // Each piece's own ascent and descent in Pango units, taken only once a
  // piece of another height than the first comes (a word in one font has
  // none to place), or where the word is cut into lines.
  std::vector<int64_t> piece_ascent_;
  std::vector<int32_t> piece_descent_;
  int64_t first_above_ = -1, first_below_ = 0;
  // How far each piece's layout stands above its own runs' baseline, in
  // Pango units (empty where none does), and whether the word's face draws
  // none of its characters (-1 until read).
  std::vector<int64_t> raised_;
  int face_draws_none_ = -1;
  // Where each line's pieces end, each piece's line, and the widest line.
  std::vector<size_t> line_end_, line_of_;
  std::vector<int64_t> line_width_;
  int64_t widest_ = 0;
  // The levels of the characters that end a piece inside a cluster at
  // another level (empty where none does), and their columns.
  std::vector<int> stray_levels_;
  std::vector<std::pair<size_t, int64_t>> strays_;
  std::vector<uint32_t> drawn_;  // the pieces from the left, line by line
  bool tops_ = false;            // whether the pieces keep their tops
  size_t first_run_ = 0, room_ = 0;
};

#endif
