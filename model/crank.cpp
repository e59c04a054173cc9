/*
 * Defines the storage for the two per-crank-angle arrays declared in the header.
 */
#include "model/crank.h"

double posn_d[NCRANK];
double valtrav[NCRANK];
