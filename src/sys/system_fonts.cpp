#include "sys/system_fonts.h"

SystemFontPlaces FontPlaces;
