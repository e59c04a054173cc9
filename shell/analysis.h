// The analysis driver.
#pragma once

// Oval diagrams or moving picture, then the end of the program's graphics.
void wcore();
