# The art files that draw_art.cpp writes, each named once: the resource script embeds them and the art
# test compares each with a fresh drawing.
set(PEOFFSET_ART_FILES
  main.ico
  edit_pattern.bmp
  to_address.bmp
  to_offset.bmp
  select.bmp
  close.bmp
  minimize.bmp
  banner.bmp
)
