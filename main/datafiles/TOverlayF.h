// The file overlay window ("File Overlay"): up to ten data files of one kind of graph drawn
// on common axes, each converted first to a ".dao" file of x-y pairs through the hidden spare
// window. Shown modally by the main window's File Overlay command, which opens the spare
// window; closing it closes the spare window and gives the kept active slot back.
//
// The overlay's state and every computation are in the core (overlay_plot.h, overlay_files.h);
// this form moves them between the image, the log, the set-up dialog (TOSetopF, reached
// through the form registry; it reaches this window only through the Overlay_Link handed to
// it when this window shows) and the files.
#pragma once

#include "datafiles/overlay_plot.h"

#include <QDialog>
#include <QImage>
#include <memory>
#include <string>

class Image_Frame;
class Panel_Bar;
class QAction;
class QMenu;
class QMouseEvent;
class QPainter;
class QPlainTextEdit;
class QPrinter;
class TChild_ExpF;
struct Overlay_Link;

class TOverlayF : public QDialog {
    Q_OBJECT
public:
    explicit TOverlayF(QWidget* parent = nullptr);
    ~TOverlayF() override;

    overlay::Overlay_State S;

    Image_Frame* OIMGFrame = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    Panel_Bar* StatusBar1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction *Setup1 = nullptr, *OLoad = nullptr, *OSave = nullptr, *SavetoPDF1 = nullptr,
            *Print1 = nullptr, *Grid1 = nullptr, *CopyToClipBoard1 = nullptr, *ZoomOut1 = nullptr,
            *TexInfo1 = nullptr, *Exit1 = nullptr;
    // The off-screen picture the image shows.
    QImage Bitmap;

    void FormCreate();
    // Lays the plot out on the image and draws everything (also on resize).
    void FormShow();
    // The working folder back, the spare window closed, the kept slot active again.
    void FormClose();
    void Setup1Click();
    void OLoadClick();
    void OSaveClick();
    void SavetoPDF1Click();
    void Print1Click();
    void Grid1Click();
    void CopyToClipBoard1Click();
    void ZoomOut1Click();
    void TexInfo1Click();
    void Exit1Click();
    // A new overlay from the base file named in the set-up dialog.
    void ONewClick();

    // Loads the data file into the spare window and writes its ".dao" as file n. False (the
    // entry's ".dao" path cleared) when the file was refused or cannot be converted, or its
    // ".dao" may not be replaced. agreed: the ".dao" files the user agreed to replace when
    // work over several files began (Confirm_Files); without it an existing ".dao" is asked
    // about on its own.
    bool Convert_File_for_Overlay(const std::string& data_path, int n,
                                  const std::vector<std::string>* agreed = nullptr);
    // Work over several data files (Add, loading an ".ovl") asks once, before anything
    // changes, about the ".dao" files they will write as the overlay's files from `first` on
    // (the overlay's other files keep theirs). False when nothing may be written; agreed
    // then holds what the user agreed to replace.
    bool Confirm_Files(const std::vector<std::string>& data_paths, int first,
                       std::vector<std::string>& agreed);
    // The ranges, factors and labels from a ".dao" file ("Can NOT find file " when missing);
    // when its current is flat, the y range of the first later overlay file that has one.
    void Scale_From_File(const std::string& dao_path);
    bool Fits_Current_Scale(const std::string& dao_path);
    // When the base file's current is flat and the axes are not frozen: scales again (from the
    // first file with a y range) and draws the axes; false when nothing was done.
    bool Rescale_From_Flat_Base();
    // Drawing on any canvas: the image's, a printer's (while OL_Printing is set).
    void Draw_Overlay_Axes(QPainter& canvas);
    void Draw_File_Curve(int n, QPainter& canvas);
    void Draw_Symbol(int n, int x, int y, QPainter& canvas);
    void Draw_Overlay(QPainter& canvas);
    // The axes, then everything, into the image.
    void Draw_Axes_On_Image();
    void Draw_Everything();

    // Log lines and the status panels.
    void Log(const QString& line);
    void Set_Panel(int index, const QString& text);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void mouse_down(QMouseEvent* event);
    void mouse_move(QMouseEvent* event);
    void mouse_up(QMouseEvent* event);
    void show_band(int x, int y);
    overlay::Surface surface() const;
    TChild_ExpF* spare() const;
    // What the set-up dialog may do to this window.
    Overlay_Link setup_link();
    void refresh_range_boxes();

    bool dragging_ = false;
    int anchor_x_ = 0, anchor_y_ = 0, corner_x_ = 0, corner_y_ = 0;
    QImage band_image_;  // the plot with the rubber band over it while dragging
    int last_tech_ = -1; // technique of the last file converted
    std::unique_ptr<QPrinter> printer_;
};
