// The record steps of the two display dialogs, with no controls: the plot's colours, fonts
// and labels ("Orvo Quorvel - EC Colors / Fonts / Labels") and the choice of CV segments
// ("CV - Display Selected Segments").
#pragma once

#include "records/exp_data.h"

#include <optional>
#include <string>
#include <vector>

// ---- colours, fonts and labels ------------------------------------------------------------

// The colour choice: "Axes", "Graph", "Grid", "All Black".
enum class Color_Choice { Axes = 0, Graph = 1, Grid = 2, All_Black = 3 };
// The font choice: "Title", "Axes labels", "Axes tick mark".
enum class Font_Choice { Title = 0, Labels = 1, Ticks = 2 };

// The colour being edited when a colour choice is made: the window's colour, black for
// "All Black".
Color_Value Work_Color_Of(const Exp_Data& w, Color_Choice choice);
// A copy of the window's font of the choice.
Font_Spec Work_Font_Of(const Exp_Data& w, Font_Choice choice);

// A font as the font dialog gave it: the face name cut to 20 characters ("Arial" when
// empty), its size, style and colour.
Font_Spec Font_From_Dialog(const std::string& face, int size, uint8_t style, Color_Value color);

struct Plot_Style_Choice {
    Color_Choice color = Color_Choice::Axes;
    Color_Value work_color = 0;
    Font_Choice font = Font_Choice::Title;
    Font_Spec work_font;
    std::string title, x_label, y_label;
};

// Apply: the chosen colour := the work colour ("All Black": the three colours and the three
// fonts' colours black, and the work colour black too); the chosen font := the work font
// (after "All Black" its colour is black as well); the title and the labels. Returns the work
// colour as it is afterwards.
Color_Value Apply_Plot_Style(Exp_Data& w, const Plot_Style_Choice& choice);

// ---- CV segments -------------------------------------------------------------------------

// The segments the dialog lists: a CV's with at least 2, or an MCCV's with at least 2 while
// one channel is shown; 0 otherwise.
int Listed_Segment_Count(const Exp_Data& w);

// "03 - Segment": the number with two digits at least, then " - Segment".
std::string Segment_Line(int segment);

// The number in front of " - Segment", or nothing when the line has none.
std::optional<int> Segment_Of_Line(const std::string& line);

// CV_Segments := the segments of the display list's lines (numbers above 255, and lines
// without a number, are not kept).
void Set_Shown_Segments(Exp_Data& w, const std::vector<std::string>& display_lines);
