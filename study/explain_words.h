// The verdict of an explained imbalance in words: one plain sentence with the
// figures that back it, as every program that explains an angle shows it.
#pragma once

#include "study/explain.h"

constexpr int SENTENCE_LEN = 400; // bytes of the verdict, terminator included

// The verdict of r (solved or not) in one sentence; points are percentage
// points of the stroke, front - back.
void explain_sentence(const explain_result& r, char* out, int size);
