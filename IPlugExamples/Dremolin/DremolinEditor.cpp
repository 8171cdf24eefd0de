// The editor section of the constructor: the bitmap layout and the meter.
#include "Dremolin.h"

void Dremolin::CreateEditor() {}
