-- The bunnymark of bench_bunnymark in LOVE 11: n bunnies (one 32 x 32 image) move, fall and
-- bounce off the window's edges each frame and are drawn one by one. After 20 warm-up frames
-- it measures for at least 2 s (or the seconds given) and 10 frames, prints the sprites drawn per second, the
-- main thread's CPU nanoseconds per sprite and milliseconds per frame, and the whole process's CPU
-- milliseconds per frame (every thread's), and quits. No frame wait.
--
--     xvfb-run -a love bench/love/bunnymark 20000 [seconds to measure]

local width, height, gravity = 800, 600, 0.5
local warmup_frames, measure_seconds, measure_frames = 20, 2.0, 10

local n = 2000
local image
local bunnies = {}
local frame = 0
local start_time, start_cpu, start_process_cpu

-- CPU time of the calling thread in nanoseconds (the first field of its schedstat).
local function thread_cpu_nanos()
  local f = assert(io.open("/proc/thread-self/schedstat", "r"))
  local ns = f:read("*n")
  f:close()
  return ns
end

-- CPU time of every thread of this process in nanoseconds (the first field of each thread's
-- schedstat, read through a shell, as Lua lists no directories).
local pid
local function process_cpu_nanos()
  if not pid then
    local f = assert(io.open("/proc/self/stat", "r"))
    pid = f:read("*n")
    f:close()
  end
  local p = assert(io.popen("cat /proc/" .. pid .. "/task/*/schedstat"))
  local total = 0
  for line in p:lines() do
    total = total + tonumber(line:match("^(%d+)"))
  end
  p:close()
  return total
end

function love.load(args)
  n = tonumber(args[1]) or n
  measure_seconds = tonumber(args[2]) or measure_seconds
  local pixels = love.image.newImageData(32, 32)
  pixels:mapPixel(function() return 230 / 255, 200 / 255, 160 / 255, 1 end)
  image = love.graphics.newImage(pixels)
  for i = 1, n do
    bunnies[i] = {x = love.math.random() * (width - 32), y = love.math.random() * (height / 2),
                  vx = love.math.random() * 10, vy = love.math.random() * 10 - 5}
  end
end

local function finish()
  local seconds = love.timer.getTime() - start_time
  local frames = frame - warmup_frames
  local sprites = n * frames
  local cpu = thread_cpu_nanos() - start_cpu
  local process_cpu = process_cpu_nanos() - start_process_cpu
  print(string.format("bunnies %d fps %.3f sprites_per_s %.1f cpu_ns_per_sprite %.2f cpu_ms_per_frame %.3f "
                      .. "process_cpu_ms_per_frame %.3f",
                      n, frames / seconds, sprites / seconds, cpu / sprites, cpu / 1e6 / frames,
                      process_cpu / 1e6 / frames))
  love.event.quit()
end

function love.update()
  frame = frame + 1
  if frame == warmup_frames then
    start_process_cpu = process_cpu_nanos()
    start_time, start_cpu = love.timer.getTime(), thread_cpu_nanos()
  elseif frame > warmup_frames and love.timer.getTime() - start_time >= measure_seconds
         and frame - warmup_frames >= measure_frames then
    finish()
  end
  for i = 1, n do
    local b = bunnies[i]
    b.x = b.x + b.vx
    b.y = b.y + b.vy
    b.vy = b.vy + gravity
    if b.x > width - 32 then
      b.vx = b.vx * -1
      b.x = width - 32
    elseif b.x < 0 then
      b.vx = b.vx * -1
      b.x = 0
    end
    if b.y > height - 32 then
      b.vy = b.vy * -0.85
      b.y = height - 32
    elseif b.y < 0 then
      b.vy = 0
      b.y = 0
    end
  end
end

function love.draw()
  for i = 1, n do
    local b = bunnies[i]
    love.graphics.draw(image, b.x, b.y)
  end
end

-- The frame loop without the default one's sleep, so neither side waits between frames.
function love.run()
  love.load(love.arg.parseGameArguments(arg))
  return function()
    love.event.pump()
    for name, a in love.event.poll() do
      if name == "quit" then return a or 0 end
    end
    love.update()
    love.graphics.origin()
    love.graphics.clear(0, 0, 0, 1)
    love.draw()
    love.graphics.present()
  end
end
