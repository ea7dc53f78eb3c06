# Writes the man page of one command of tarvex from its --help with help2man.
# -DTARVEX=path of the program -DSUBCOMMAND=subcommand, or empty for tarvex
# itself -DVERSION=x.y.z -DHELP2MAN=path -DOUTPUT=file.1 -DWORK=folder
if(SUBCOMMAND STREQUAL "")
  set(page tarvex)
  set(command_args "")
else()
  set(page tarvex-${SUBCOMMAND})
  set(command_args ${SUBCOMMAND})
endif()

# A fixed width, so that the page is the same whatever terminal built it.
set(ENV{COLUMNS} 80)
execute_process(COMMAND ${TARVEX} ${command_args} --help
                OUTPUT_VARIABLE help RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${TARVEX} ${SUBCOMMAND} --help failed: ${status}")
endif()

# The page's one-line description: the first sentence of the help.
string(REGEX REPLACE "\nUsage:.*" "" summary "${help}")
string(REPLACE "\n" " " summary "${summary}")
string(REGEX REPLACE "^tarvex: " "" summary "${summary}")
string(REGEX REPLACE "\\. .*" "" summary "${summary}")
string(REGEX REPLACE "\\.$" "" summary "${summary}")

# help2man names the page after the program, so each command gets a program
# of its name.
set(wrapper ${WORK}/${page})
file(WRITE ${wrapper} "#!/bin/sh\n"
  "if [ \"$1\" = --version ]; then echo '${page} (tarvex) ${VERSION}'; exit 0; fi\n"
  "exec '${TARVEX}' ${command_args} \"$@\"\n")
file(CHMOD ${wrapper} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
     GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

execute_process(COMMAND ${HELP2MAN} --no-info --section=1 --source=tarvex
                        "--name=${summary}" --output=${OUTPUT} ${wrapper}
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "help2man failed for ${page}: ${status}")
endif()
