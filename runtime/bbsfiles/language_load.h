// Choosing and opening the caller's language text file at start-up.
#pragma once

namespace tolven::bbsfiles {

// Opens the .RAL file of the caller's language (LANGUAGE.RA), else of language 1, else
// ENGLISH.RAL, saying on the screen what it falls back to; with none the texts are the
// built-in ones and the log says so.
void LoadLanguage();

}  // namespace tolven::bbsfiles
