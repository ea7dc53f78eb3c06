# Tests that each layer target refuses an include from a layer above it: a
# probe source including that header is compiled against the target alone,
# and must fail for want of the header. Allowed includes compile, so that a
# probe that fails for another reason is seen. The probes are not part of the
# normal build.
set(probe_dir ${PROJECT_BINARY_DIR}/layer_probes)

# tarvex_probe(NAME TARGET HEADER REFUSED|ALLOWED)
function(tarvex_probe name target header outcome)
  set(source ${probe_dir}/${name}.cpp)
  file(WRITE ${source} "#include \"${header}\"\nint tarvex_probe_${name}() { return 0; }\n")
  add_library(probe_${name} OBJECT EXCLUDE_FROM_ALL ${source})
  target_link_libraries(probe_${name} PRIVATE ${target})
  add_test(NAME LayerIncludes.${name}
           COMMAND ${CMAKE_COMMAND} --build ${PROJECT_BINARY_DIR} --target probe_${name})
  # One build at a time in the build tree.
  set_tests_properties(LayerIncludes.${name} PROPERTIES RESOURCE_LOCK tarvex_build_tree)
  if(outcome STREQUAL REFUSED)
    string(REPLACE "." "\\." pattern "${header}")
    set_tests_properties(LayerIncludes.${name} PROPERTIES
      PASS_REGULAR_EXPRESSION "${pattern}[:'\"]? (file not found|No such file)")
  endif()
endfunction()

tarvex_probe(HostCannotSeeTheReader tarvexhost TarvexParser.h REFUSED)
tarvex_probe(ReaderCannotSeeTheImport tarvex_reader TarvexToDM.h REFUSED)
tarvex_probe(ReaderCannotSeeTheExport tarvex_reader TarvexWriter.h REFUSED)
tarvex_probe(ImportCannotSeeTheExport tarvex_import TarvexWriter.h REFUSED)
tarvex_probe(ExportCannotSeeTheImport tarvex_export TarvexToDM.h REFUSED)
tarvex_probe(RenderCannotSeeTheModel tarvex_render ModelJson.h REFUSED)
tarvex_probe(KicadCannotSeeTheConversion tarvex_kicad Pipeline.h REFUSED)
tarvex_probe(ConversionCannotSeeFolderRuns tarvex_convert Batch.h REFUSED)
tarvex_probe(ModelCannotSeeTheRenderer tarvex_model Render.h REFUSED)
tarvex_probe(CommandCannotSeeTheModules tarvex_command_headers Pipeline.h REFUSED)
tarvex_probe(CommandCannotSeeTheHost tarvex_command_headers NqSymbol.h REFUSED)
tarvex_probe(EmbedderCannotSeeTheModules Tarvex::tarvex Pipeline.h REFUSED)
tarvex_probe(EmbedderCannotSeeTheHost Tarvex::tarvex NqSymbol.h REFUSED)
tarvex_probe(ReaderSeesTheHost tarvex_reader UxString.h ALLOWED)
tarvex_probe(ConversionSeesTheTranslator tarvex_convert TarvexWriter.h ALLOWED)
tarvex_probe(CommandSeesThePublicApi tarvex_command_headers tarvex/Tarvex.h ALLOWED)
tarvex_probe(EmbedderSeesThePublicApi Tarvex::tarvex tarvex/Tarvex.h ALLOWED)
