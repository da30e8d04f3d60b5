#pragma once

#include <QString>

class QIODevice;

// What the tree shows of a measurement file (its date and type come from the file's name): the
// comment, and the type its top-level "RESULTS" names, which only a single-result file has.
struct TMeasurementCaption {
    QString Comment;
    bool HasResults = false;
    int MethodId = 0;
};

// Reads the caption from the top level of a measurement file in one streaming pass, without
// building the file's JSON: a listing must not pay for the results of every file. The rest of the
// file is only skipped, so a body that would not parse still gives its caption; what is found up
// to the first break in the structure counts. Values read as the tolerant JSON readers do.
TMeasurementCaption ReadMeasurementCaption(QIODevice* file);
