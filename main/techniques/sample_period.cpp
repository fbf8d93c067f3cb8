/*
 * Decides which of the three sample-period boxes a timing enables and moves an impossible choice
 * to an allowed one: the square wave by its frequency against 2000, 125 and 15, the pulses by
 * their width against 2 and one mains period.
 */
#include "techniques/sample_period.h"

Sample_Boxes Square_Wave_Sample_Boxes(int16_t frequency, int16_t choice,
                                      Sample_Period_Codes codes) {
    Sample_Boxes b;
    b.Point = frequency <= 2000;
    b.Msec = frequency <= 125;
    b.Line = frequency <= 15;
    b.Choice = choice;
    if (frequency > 125 && choice != codes.Point)
        b.Choice = codes.Point;
    else if (frequency > 15 && choice == Line_Period_Code)
        b.Choice = codes.Msec;
    return b;
}

Sample_Boxes Pulse_Sample_Boxes(int16_t width, int16_t exp_cycle, int16_t choice,
                                Sample_Period_Codes codes) {
    // The longest width within one mains period.
    const int16_t within_line = exp_cycle == 60 ? 17 : 21;
    Sample_Boxes b;
    b.Point = width <= 2000;
    b.Msec = width > 2;
    b.Line = width > within_line;
    b.Choice = choice;
    // A width of 20 keeps a Line choice at 60 Hz (20 > 17) but not at 50 Hz (20 ≤ 21).
    if (choice == Line_Period_Code && width <= within_line)
        b.Choice = codes.Msec;
    else if (width <= 2 && choice != codes.Point)
        b.Choice = codes.Point;
    return b;
}
