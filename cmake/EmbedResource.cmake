# wortsuche_embed_resource(<target> <name> <file>)
# Compiles <file> into <target> as the named data resource <name>, for backends whose
# platform has no resources of its own.
function(wortsuche_embed_resource target name file)
  get_filename_component(file "${file}" ABSOLUTE)
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${target}_${name}_resource.cpp")
  add_custom_command(
    OUTPUT "${out}"
    COMMAND ${CMAKE_COMMAND} -DNAME=${name} -DINPUT=${file} -DOUTPUT=${out}
            -P "${PROJECT_SOURCE_DIR}/cmake/EmbedResourceScript.cmake"
    DEPENDS "${file}" "${PROJECT_SOURCE_DIR}/cmake/EmbedResourceScript.cmake"
    VERBATIM)
  target_sources(${target} PRIVATE "${out}")
  target_link_libraries(${target} PRIVATE wortsuche_ui_support)
endfunction()
