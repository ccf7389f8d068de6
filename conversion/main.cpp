// fdfcut: cuts a text file of FDF documents into one file per document.
#include "channels/system_arguments.h"
#include "conversion/conversion_run.h"

int main(int argc, char** argv) { fdfcut::runConversion(fdfcut::programArguments(argc, argv)); }
