// The PDF report of an experiment window, a hidden form made once: it writes the report
// text blocks (notes, parameters, results) into a private temporary folder, builds a
// two-page Letter document in tenths of a millimetre with QPdfWriter (page 1 the plot drawn
// by the screen's drawing routines, the parameters and results; page 2 the notes) and
// writes it beside the data file, or in the per-user data folder when that folder cannot
// be written. The file appears only once it is complete: it is written as the program's
// other files are (file_io::replace_file), to a temporary file renamed over the old one.
#pragma once

#include "datafiles/overlay_plot.h"
#include "datafiles/report_texts.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QPainter;
class TChild_ExpF;

class TSavePDFF : public QWidget {
    Q_OBJECT
public:
    explicit TSavePDFF(QWidget* parent = nullptr);
    ~TSavePDFF() override;

    // The folder of the text blocks, private to this run of the program (ends with "/");
    // empty when no temporary folder could be made.
    std::string PDF_Dir;
    // The PDF being made: its file name after PDF_Tech_Graph names it, its full path once
    // PDF_Tech_Graph has chosen the folder.
    std::string PDF_Path;
    // The page's plot rectangle, set before each document.
    reports::Page_Rect Page;

    void FormCreate();
    // Names the report of the active window and builds its document in memory. False when
    // there is no active window or the document could not be built.
    bool PDF_Tech_Graph();
    // Writes the built document to PDF_Path. Nothing is written when the last build failed;
    // a file that cannot be written keeps its old contents, and the message gives the
    // system's reason.
    bool Write_PDF_File();
    // Names the overlay's report after its base ".dao" file (first "." of the name turned
    // into "_", then "_OL.pdf") and builds the one-page document of its plot. False when the
    // overlay has no converted base file or the document could not be built.
    bool PDF_Overlay_Graph(const overlay::Overlay_State& s);

    // The three text blocks of the window, written anew into PDF_Dir; false when the file
    // could not be written.
    bool Write_Report_Parameters(TChild_ExpF& w);
    bool Write_Results_Text(TChild_ExpF& w);
    bool Write_Report_Notes(TChild_ExpF& w);
    // The full path of a block in PDF_Dir.
    std::string Block_Path(const char* name) const;
    // The block's lines as written, or nothing when it cannot be read.
    std::optional<std::vector<std::string>> Read_Block(const char* name) const;
    // Erases the three blocks.
    void Erase_Blocks();

    // Page 1 of window w's report on a page of this layout (the PDF's or a printer's): the
    // plot of the window's current view, the window's own plot drawn again, then the
    // parameter and results blocks (written anew into PDF_Dir).
    void Paint_Graph_Page(QPainter& painter, TChild_ExpF& w, const reports::Report_Page& page);
    // Page 2: the notes block.
    void Paint_Notes_Page(QPainter& painter, TChild_ExpF& w, const reports::Report_Page& page);

    // Paints placed block lines in "Arial": 8 points regular, headings 12 points bold. A
    // line that holds a path (the data file's name) shows the name as it was typed.
    static void Paint_Block(QPainter& painter, const std::vector<reports::Placed_Text>& lines);

    // The folder the report of this data file goes to: the data file's own folder when it
    // is an existing folder that can be written, else the per-user data folder.
    static std::string Report_Folder(const std::string& data_path);

    // The overlay report's file name for a base ".dao" path ("/d/run_CV.dao" gives
    // "run_CV_dao_OL.pdf"); empty for an empty path.
    static std::string Overlay_Report_Name(const std::string& dao_path);

private:
    // Writes one report text block into PDF_Dir; a failure is shown with the system's reason.
    bool Write_Block(const char* name, const std::vector<std::string>& lines);
    // Why no report name could be made of whole_name (the name before it was fitted to the
    // folder's file system): it is too long and cannot be shortened. Empty for an empty name.
    static std::string Name_Refusal(const std::string& whole_name, const std::string& folder);

    bool lay_out(QPainter& painter, TChild_ExpF& w);
    // Builds a one-page or longer Letter document in memory with lay_out_pages.
    template <class Lay_Out> bool build_document(const std::string& title, Lay_Out lay_out_pages);

    std::unique_ptr<QTemporaryDir> temp_;
    QByteArray document_;     // the last built document; empty when its build failed
    std::string no_name_why_; // why the last build found no name for its report, if it did not
};
