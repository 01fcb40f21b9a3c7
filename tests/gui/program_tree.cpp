/*
 * Builds a temporary tree with a copy of the program and the chosen kind of font, and deletes it
 * when the object goes.
 */
#include "program_tree.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace crowdscope::testing {

namespace fs = std::filesystem;

ProgramTree::ProgramTree(Font font) {
  std::string pattern = (fs::temp_directory_path() / "crowdscope-program-XXXXXX").string();
  // mkdtemp writes the final name over the X's in pattern; root_ must hold it before program() or
  // font() builds a path.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temp folder");
  root_ = pattern;
  fs::create_directories(fs::path(program()).parent_path());
  fs::copy_file(CROWDSCOPE_PROGRAM, program());
  if (font == Font::Missing) return;
  fs::create_directories(fs::path(this->font()).parent_path());
  if (font == Font::Present) fs::create_symlink(CROWDSCOPE_FONT, this->font());
  if (font == Font::NamedPipe) mkfifo(this->font().c_str(), 0644);
  if (font == Font::NotAFont) std::ofstream(this->font()) << "not a font\n";
}

ProgramTree::~ProgramTree() {
  std::error_code ignored;
  // A linked font loses only its link, not the file behind it.
  fs::remove_all(root_, ignored);
}

}  // namespace crowdscope::testing
