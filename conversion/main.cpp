// fdfcut: cuts a text file of FDF documents into one file per document.
#include "conversion/conversion_run.h"

int main() { fdfcut::runConversion(); }
