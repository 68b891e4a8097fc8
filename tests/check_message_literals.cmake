# French text is written in the catalogue alone (src/workspace/messages/): the core says
# what happened as a code with its arguments, and the catalogue of the run's language
# gives the words. This check fails on a French string literal anywhere else in the
# core, naming each one with its file and line.
#   cmake -DSOURCE_DIR=<root>/src -P tests/check_message_literals.cmake
#
# Where: the .h and .cpp files of workspace/ (but messages/), settings/, and those of
# app/ that include no Qt Widgets header (a window's file says its words through tr()).
#
# What is read: the string literals ("…", u8"…", L"…") outside comments (// and /* */);
# character literals ('"') and digit separators (1'000) are passed over so that they
# start no literal. A literal is French when it holds:
#   - a letter with a French accent (à â ä ç é è ê ë î ï ô ö ù û ü ÿ œ æ, and capitals),
#     written as it is or as its escaped UTF-8 bytes ("\xC3\xA9", "\xC5\x93");
#   - a French quote, « or » (or "\xC2\xAB", "\xC2\xBB");
#   - one of the common French words of ORVELIN_FRENCH_WORDS, as a whole word, whatever
#     its case ("Erreur : aucun dossier" is caught by its words, accents or not). The
#     list holds words that English text, names of files and keys of the IDE's file do
#     not use: "version", "configuration", "impossible", "options" are left out, being
#     English too.
# A literal that is a value and not a message (a name the tool gives files, a value it
# records) is listed in NOT_MESSAGES, as "<file>|<literal>", with why; each one listed
# must still be there, or the check fails until the line goes.

set(ORVELIN_FRENCH_WORDS
  le la les un une des du de et ou est sont ne pas dans pour avec sans sur ce cette ces
  qui que il elle mais aucun aucune fichier fichiers dossier dossiers programme programmes
  erreur introuvable chemin carte cartes lecture seule nom vide ouvert ouverte copie trop
  plus)

# "AUTRE CARTE": the board list's value for a new version, recorded as it always was
# (its shown text is the catalogue's BoardListNewVersion). The command line's option
# names and what stands for their values: the same words in every language, as the
# help writes them.
if(NOT DEFINED NOT_MESSAGES)
  set(NOT_MESSAGES
    "workspace/program/Boards.h|AUTRE CARTE"
    "app/CommandLine.cpp|--exporter-programme"
    "app/CommandLine.cpp|--nom"
    "app/CommandLine.cpp|NOM"
    "app/CommandLine.cpp|NOM2"
    "app/CommandLine.cpp|FICHIER.zip"
    "app/CommandLine.cpp|FICHIER.zip|DOSSIER"
    "app/CommandLine.cpp|VENDEUR:ARCH:CARTE")
endif()

cmake_policy(VERSION 3.20) # lists keep their empty elements: a file's empty lines count

if(NOT SOURCE_DIR OR NOT IS_DIRECTORY "${SOURCE_DIR}")
  message(FATAL_ERROR "check_message_literals: SOURCE_DIR must name the src/ folder")
endif()
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)

# The file's lines as a CMake list: its own ';', '[' and ']' stand in as control
# characters, so that they neither split nor group the list (and are put back to be
# shown); each line ends with a space, so that a last '\' escapes no separator.
string(ASCII 1 SEMICOLON)
string(ASCII 2 OPEN_BRACKET)
string(ASCII 3 CLOSE_BRACKET)

# The accented letters and quotes, as they are written or as escaped UTF-8 bytes.
set(FRENCH_LETTERS "(à|â|ä|ç|é|è|ê|ë|î|ï|ô|ö|ù|û|ü|ÿ|œ|æ|À|Â|Ä|Ç|É|È|Ê|Ë|Î|Ï|Ô|Ö|Ù|Û|Ü|Ÿ|Œ|Æ|«|»)")
set(FRENCH_ESCAPES "\\\\x[cC]3|\\\\x[cC]5\\\\x9[23]|\\\\x[cC]2\\\\x[aAbB][bB]")

# A line's comments, character literals and string literals, left to right.
set(TOKEN "//.*|/\\*([^*]|\\*+[^*/])*\\*+/|/\\*.*|'(\\\\.|[^'\\\\])*'|\"(\\\\.|[^\"\\\\])*\"")

# Whether a literal's text (without its quotes) is French; out: the reason, or "".
function(french_reason text out)
  set(${out} "" PARENT_SCOPE)
  if(text MATCHES "${FRENCH_LETTERS}")
    set(${out} "accented letter or French quote" PARENT_SCOPE)
    return()
  endif()
  if(text MATCHES "${FRENCH_ESCAPES}")
    set(${out} "accented letter or French quote written as UTF-8 bytes" PARENT_SCOPE)
    return()
  endif()
  # Escapes (\n, \t, \\) are not letters of a word.
  string(REGEX REPLACE "\\\\." " " plain "${text}")
  string(REGEX MATCHALL "[A-Za-z]+" words "${plain}")
  foreach(word ${words})
    string(TOLOWER "${word}" lower)
    list(FIND ORVELIN_FRENCH_WORDS "${lower}" found)
    if(NOT found EQUAL -1)
      set(${out} "French word \"${word}\"" PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.cpp")
list(SORT files)
set(problems)
set(seen_allowed)
set(checked 0)
foreach(file ${files})
  if(file MATCHES "^workspace/messages/")
    continue()
  elseif(NOT file MATCHES "^(workspace|settings|app)/")
    continue()
  endif()
  file(READ "${SOURCE_DIR}/${file}" content)
  if(file MATCHES "^app/" AND content MATCHES
     "#[ \t]*include[ \t]*<(QtWidgets/|Q(Widget|Application|MessageBox|Dialog|MainWindow|Label|PushButton|LineEdit|ComboBox|Menu)>)")
    continue()
  endif()
  math(EXPR checked "${checked} + 1")
  string(REPLACE ";" "${SEMICOLON}" content "${content}")
  string(REPLACE "[" "${OPEN_BRACKET}" content "${content}")
  string(REPLACE "]" "${CLOSE_BRACKET}" content "${content}")
  string(REPLACE "\n" " ;" lines "${content}")
  set(number 0)
  set(in_comment FALSE)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(in_comment)
      string(FIND "${line}" "*/" close)
      if(close EQUAL -1)
        continue()
      endif()
      math(EXPR after "${close} + 2")
      string(SUBSTRING "${line}" ${after} -1 line)
      set(in_comment FALSE)
    endif()
    string(REGEX REPLACE "([0-9])'([0-9])" "\\1\\2" line "${line}")
    string(REGEX MATCHALL "${TOKEN}" tokens "${line}")
    foreach(token IN LISTS tokens)
      if(token MATCHES "^/\\*" AND NOT token MATCHES "\\*/$")
        set(in_comment TRUE)
      endif()
      if(NOT token MATCHES "^\"")
        continue()
      endif()
      string(REGEX REPLACE "^\"(.*)\"$" "\\1" text "${token}")
      french_reason("${text}" reason)
      if(NOT reason)
        continue()
      endif()
      string(REPLACE "${SEMICOLON}" ";" shown "${text}")
      string(REPLACE "${OPEN_BRACKET}" "[" shown "${shown}")
      string(REPLACE "${CLOSE_BRACKET}" "]" shown "${shown}")
      list(FIND NOT_MESSAGES "${file}|${shown}" allowed)
      if(NOT allowed EQUAL -1)
        list(APPEND seen_allowed "${file}|${shown}")
        continue()
      endif()
      # Shown in the list of problems: its own ';' would split it.
      string(REPLACE ";" "," shown "${shown}")
      list(APPEND problems "${file}:${number}: \"${shown}\" (${reason})")
    endforeach()
  endforeach()
endforeach()

# A value listed as not a message that is no longer there goes from the list.
foreach(entry ${NOT_MESSAGES})
  list(FIND seen_allowed "${entry}" found)
  if(found EQUAL -1)
    string(REPLACE "|" ": " named "${entry}")
    list(APPEND problems "the value ${named} is gone: remove it from NOT_MESSAGES")
  endif()
endforeach()

if(problems)
  list(LENGTH problems count)
  string(REPLACE ";" "\n  " listed "${problems}")
  message(FATAL_ERROR "check_message_literals: ${count} problem(s), French text belongs in the "
                      "catalogue (src/workspace/messages/):\n  ${listed}")
endif()
message(STATUS "check_message_literals: no French literal in the ${checked} files of the core "
               "outside the catalogue")
