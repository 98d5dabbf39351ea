include_guard(GLOBAL)

# quorlinth_icon_pixels(<output.cpp>): the default window icon's 16 × 16 RGBA pixels,
# decoded from the first image of icons/icon.ico, as the constant
# context::kDefaultWindowIconPixels (declared in src/context/default_window_icon_pixels.h).
function(quorlinth_icon_pixels output)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/gen_icon_pixels.py
            --ico ${PROJECT_SOURCE_DIR}/icons/icon.ico --output ${output}
    DEPENDS ${PROJECT_SOURCE_DIR}/tools/gen_icon_pixels.py ${PROJECT_SOURCE_DIR}/icons/icon.ico
    COMMENT "Decoding the default window icon"
    VERBATIM)
endfunction()
