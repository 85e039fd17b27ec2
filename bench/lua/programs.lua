-- The six programs of bench_knl_programs, written in Lua 5.4 as a Lua programmer would.
-- Prints one line per program: its name and the CPU milliseconds of one run (the mean over
-- as many runs as fit in about half a second, at least one).
--
--     lua5.4 bench/lua/programs.lua [scale] [program]

local scale = tonumber(arg[1]) or 1
local only = arg[2]

local function scaled(n) return math.max(1, math.floor(n * scale)) end

-- (1) an array of n elements filled with a[i] = i, then summed. Lua has no way to size a
-- table from a script, so the table grows as it is filled.
local function fill_sum(n)
  local a = {}
  for i = 0, n - 1 do a[i + 1] = i end
  local sum = 0
  for i = 0, n - 1 do sum = sum + a[i + 1] end
  return sum
end

-- (2a) a = {}; a[i] = i, each write one past the end.
local function grow_writes(n)
  local a = {}
  for i = 0, n - 1 do a[i + 1] = i end
  return #a
end

-- (2b) the same with table.insert, Lua's push.
local function grow_push(n)
  local a = {}
  for i = 0, n - 1 do table.insert(a, i) end
  return #a
end

-- (3) s.total = s.total + i on a table's field.
local function struct_member(n)
  local s = {total = 0}
  for i = 0, n - 1 do s.total = s.total + i end
  return s.total
end

-- (4) s = s .. "x".
local function string_append(n)
  local s = ""
  for i = 0, n - 1 do s = s .. "x" end
  return #s
end

-- (5) a two-argument function that returns the sum of its arguments, called n times.
local function add(a, b) return a + b end
local function calls(n)
  local acc = 0
  for i = 0, n - 1 do acc = add(acc, i) end
  return acc
end

-- (6) a table used as a dictionary: n keys made ("k0", "k1" ...), n sets with those keys,
-- then n gets.
local function dictionary(n)
  local keys = {}
  for i = 0, n - 1 do keys[i + 1] = "k" .. i end
  local d = {}
  for i = 0, n - 1 do d[keys[i + 1]] = i end
  local sum = 0
  for i = 0, n - 1 do sum = sum + d[keys[i + 1]] end
  return sum
end

local function triangle(n) return n * (n - 1) / 2 end

local programs = {
  {"BM_FillSum", fill_sum, 1000000, triangle},
  {"BM_GrowWrites", grow_writes, 1000000, function(n) return n end},
  {"BM_GrowPush", grow_push, 1000000, function(n) return n end},
  {"BM_StructMember", struct_member, 1000000, triangle},
  {"BM_StringAppend", string_append, 100000, function(n) return n end},
  {"BM_Calls", calls, 1000000, triangle},
  {"BM_Dictionary", dictionary, 100000, triangle},
}

for _, p in ipairs(programs) do
  local name, fn, n, expect = p[1], p[2], scaled(p[3]), p[4]
  if only == nil or only == name then
    local runs, start = 0, os.clock()
    repeat
      local result = fn(n)
      if result ~= expect(n) then error(name .. ": wrong answer " .. tostring(result)) end
      runs = runs + 1
    until os.clock() - start >= 0.5
    print(string.format("%s %.6f", name, (os.clock() - start) * 1000 / runs))
  end
end
