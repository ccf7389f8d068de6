// No line editor: the terminal's own line mode (or the console's) edits the
// typed line, and the console channel reads it as bytes.
#include "channels/system_line_editor.h"

namespace fdfcut {

bool lineEditorServes() { return false; }

int editTypedLine(std::string& line) {
  line.clear();
  return 0;
}

}  // namespace fdfcut
