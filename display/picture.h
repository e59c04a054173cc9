// The labelled picture of the gear above the text strip.
#pragma once

void picture();
