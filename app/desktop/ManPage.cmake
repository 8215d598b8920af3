# Writes a gzipped manual page from a program's own help, so the page never drifts from it.
# cmake -DPROGRAM=<exe> -DNAME=<name> -DSUMMARY=<one line> -DVERSION=<v> -DOUTPUT=<file.1.gz>
#       [-DWITH_COMMANDS=ON: add every command's help, as `PROGRAM help --all` prints it]
#       -P ManPage.cmake

function(program_output out)
    execute_process(COMMAND ${PROGRAM} ${ARGN}
                    OUTPUT_VARIABLE text RESULT_VARIABLE status
                    ENCODING UTF-8)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${PROGRAM} ${ARGN} failed (${status})")
    endif()
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Help text kept as it is printed: roff's escape character and control lines neutralised.
function(as_roff_block out text)
    string(REPLACE "\\" "\\e" text "${text}")
    string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
    set(${out} ".nf\n${text}\n.fi\n" PARENT_SCOPE)
endfunction()

string(TOUPPER "${NAME}" title)
program_output(help --help)
as_roff_block(description "${help}")
set(page ".TH ${title} 1 \"\" \"Zelbor ${VERSION}\" \"User Commands\"\n")
string(APPEND page ".SH NAME\n${NAME} \\- ${SUMMARY}\n")
string(APPEND page ".SH DESCRIPTION\n${description}")
if(WITH_COMMANDS)
    program_output(commands help --all)
    as_roff_block(command_block "${commands}")
    string(APPEND page ".SH COMMANDS\n${command_block}")
endif()
string(APPEND page ".SH ENVIRONMENT\n.TP\n.B ZTK_HOME\nThe installation's own folder: drive map, settings and server links\n(default \\fI$XDG_DATA_HOME/ztk\\fR).\n")
string(APPEND page ".SH SEE ALSO\n\\fBzelbor3\\fR(1), \\fBzelborctl\\fR(1)\n")

get_filename_component(folder "${OUTPUT}" DIRECTORY)
string(REGEX REPLACE "\\.gz$" "" plain "${OUTPUT}")
file(WRITE "${plain}" "${page}")
execute_process(COMMAND gzip -9nf "${plain}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip ${plain} failed")
endif()
